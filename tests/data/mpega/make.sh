#!/bin/sh
# Makes the raw MPEG audio fixtures with Debian's sox, ffmpeg, twolame and
# GStreamer (twolamemp2enc, avenc_mp2). Run from this directory; the outputs
# are committed. Debian has no Layer I encoder: Layer I is built in the tests.
set -e
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

sox -n -r 48000 -c 2 "$tmp/t48.wav" synth 2.2 sine 440
sox -n -r 44100 -c 2 "$tmp/t44.wav" synth 2.2 sine 440
sox -n -r 32000 -c 1 "$tmp/t32.wav" synth 2.2 sine 440
sox -n -r 24000 -c 1 "$tmp/t24.wav" synth 2.2 sine 440

# ffmpeg's encoder at the three MPEG-1 rates and one MPEG-2 rate.
ffmpeg -v error -y -i "$tmp/t48.wav" -c:a mp2 -b:a 64k ff_48k_stereo.mp2
ffmpeg -v error -y -i "$tmp/t44.wav" -c:a mp2 -b:a 64k ff_44k_stereo.mpa
ffmpeg -v error -y -i "$tmp/t32.wav" -c:a mp2 -b:a 32k ff_32k_mono.mp2
ffmpeg -v error -y -i "$tmp/t24.wav" -c:a mp2 -b:a 32k ff_24k_mono.mp2
# ID3v2.4 in front and ID3v1 at the end, from GStreamer's id3mux.
gst-launch-1.0 -q filesrc location="$tmp/t32.wav" ! wavparse ! audioconvert ! \
    twolamemp2enc bitrate=32 mode=mono ! mpegaudioparse ! \
    taginject tags="title=Tagged,artist=Someone" ! id3mux write-v1=true v2-version=4 ! \
    filesink location=gst_id3_32k.mp2

# twolame: stereo and dual-channel at 48 kHz.
twolame --quiet -b 64 "$tmp/t48.wav" tl_48k_stereo.mp2
twolame --quiet -b 64 -m d "$tmp/t48.wav" tl_48k_dual.mp2

# GStreamer: twolamemp2enc (joint stereo, 44.1 kHz) and libav's mp2 encoder.
gst-launch-1.0 -q filesrc location="$tmp/t44.wav" ! wavparse ! audioconvert ! \
    twolamemp2enc bitrate=64 mode=joint ! filesink location=gst_twolame_44k.mp2
gst-launch-1.0 -q filesrc location="$tmp/t32.wav" ! wavparse ! audioconvert ! \
    avenc_mp2 bitrate=32000 ! filesink location=gst_avenc_32k.mp2

# eyeD3 tags on ffmpeg's Layer II: ID3v2.4 with a front cover.
ffmpeg -v error -y -i "$tmp/t44.wav" -c:a mp2 -b:a 64k eyed3_cover.mp2
eyeD3 -Q --to-v2.4 --title "Cover Song" --artist "An Artist" --album "An Album" --genre Jazz \
    --track 7 --release-date 2001 --add-image ../flac/cover.jpg:FRONT_COVER eyed3_cover.mp2 >/dev/null
