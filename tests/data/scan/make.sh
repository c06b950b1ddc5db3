#!/bin/sh
# Small WAV files for the scan tests.
set -e
cd "$(dirname "$0")"
sox -n -r 8000 -c 1 -b 16 -e signed-integer tone-8k-mono.wav synth 0.1 sine 440
sox -n -r 22050 -c 2 -b 8 -e unsigned-integer tone-22k-stereo.wav synth 0.05 sine 880
