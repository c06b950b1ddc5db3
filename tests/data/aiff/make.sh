#!/bin/sh
# Makes the AIFF and AIFF-C fixtures (Debian: sox, ffmpeg). Run from this folder.
set -e

# sox: plain AIFF with a NAME and an AUTH chunk (its comment option), and
# AIFF-C with 24-bit samples.
sox -D -n -r 22050 -c 1 -b 16 -t aiff --comment "" sox_s16_mono.aiff synth 0.3 sine 440 vol 0.01
sox -D -n -r 8000 -c 2 -b 24 -t aifc sox_s24_stereo.aifc synth 1.25 sine 440 vol 0.01

# ffmpeg: an ID3v2 tag chunk with text frames and a front cover; AIFF-C
# with little-endian ("sowt"), float ("fl32"), A-law and u-law samples.
ffmpeg -v error -y -f lavfi -i "testsrc=size=32x32:rate=1" -frames:v 1 -q:v 8 cover.jpg
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=0.6" -i cover.jpg \
    -map 0 -map 1 -c:a pcm_s16be -c:v copy -disposition:v attached_pic -write_id3v2 1 \
    -metadata title="Aiff Title" -metadata artist="Aiff Artist" -metadata album="Aiff Album" \
    -metadata genre="Jazz" -metadata track="4/9" -metadata date="2019" ff_id3.aiff
ffmpeg -v error -y -i ff_id3.aiff -map 0:v -c copy -f image2 ff_id3.aiff.cover.jpg
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=0.4" -ac 2 \
    -c:a pcm_s16le ff_sowt.aifc
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=32000:duration=0.3" \
    -c:a pcm_f32be ff_fl32.aifc
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=2.5" \
    -c:a pcm_alaw ff_alaw.aifc
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=11025:duration=0.5" \
    -c:a pcm_mulaw ff_ulaw.aifc
rm -f cover.jpg
