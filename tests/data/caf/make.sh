#!/bin/sh
# Makes the CAF fixtures (Debian: ffmpeg, sox with libsndfile). Run from
# this folder.
set -e

# ffmpeg: PCM with "info" strings, ALAC 16- and 24-bit (packet table).
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=0.6" \
    -c:a pcm_s16le -metadata title="Caf Title" -metadata artist="Caf Artist" \
    -metadata album="Caf Album" -metadata genre="Jazz" -metadata track="4" ff_pcm_info.caf
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1.3" -ac 2 \
    -c:a alac ff_alac16.caf
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=96000:duration=0.4" \
    -c:a alac -sample_fmt s32p ff_alac24.caf

# sox (libsndfile): 24-bit PCM and 8 kHz u-law.
sox -D -n -r 48000 -c 2 -b 24 sox_s24.caf synth 0.25 sine 440 vol 0.01
sox -D -n -r 8000 -c 1 -e u-law sox_ulaw.caf synth 1.5 sine 440 vol 0.01
