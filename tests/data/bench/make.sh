#!/bin/sh
# Small WAVE files for the benchmark and the fuzzers' seed corpus.
# Needs Debian's ffmpeg; run from this directory.
set -eu
gen() {  # name, seconds, extra ffmpeg options...
    name=$1 seconds=$2
    shift 2
    ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
        -fflags +bitexact -flags:a +bitexact "$@" "$name"
}
gen pcm16_44k_stereo.wav 0.25 -map_metadata -1 -ar 44100 -ac 2 -c:a pcm_s16le
gen pcm16_8k_mono.wav 1 -map_metadata -1 -ar 8000 -ac 1 -c:a pcm_s16le
gen pcm24_48k_mono.wav 0.2 -map_metadata -1 -ar 48000 -ac 1 -c:a pcm_s24le
gen adpcm_22k_mono.wav 1 -map_metadata -1 -ar 22050 -ac 1 -c:a adpcm_ms
gen tagged_16k_stereo.wav 0.5 -ar 16000 -ac 2 -c:a pcm_s16le \
    -metadata title="Bench tone" -metadata artist="qvParsers"
