#!/bin/sh
# Makes the WavPack fixtures (Debian: wavpack, sox, ffmpeg). Run from this folder.
set -e
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

ffmpeg -v error -y -f lavfi -i "testsrc=size=16x16:rate=1" -frames:v 1 -q:v 8 "$tmp/cover.jpg"
sox -D -n -r 44100 -c 2 -b 16 "$tmp/cd.wav" synth 1.5 square 50 vol 0.00003
sox -D -n -r 96000 -c 1 -b 24 "$tmp/hd.wav" synth 0.7 square 50 vol 0.0000001
sox -D -n -r 48000 -c 6 -b 16 "$tmp/six.wav" synth 0.4 square 50 vol 0.00003
sox -D -n -r 8000 -c 1 -b 16 "$tmp/low.wav" synth 2.2 sine 300 vol 0.01

# wavpack: lossless with APEv2 text tags and a front cover; hybrid (lossy,
# 128 kbit/s); 24-bit; six channels; a rate outside the table (sox resample).
wavpack -q -y -w "Title=Wv Title" -w "Artist=Wv Artist" -w "Album=Wv Album" -w "Genre=Ambient" \
    -w "Year=2021" -w "Track=2/8" --write-binary-tag "Cover Art (Front)=@$tmp/cover.jpg" \
    "$tmp/cd.wav" -o wavpack_tags.wv
cp "$tmp/cover.jpg" wavpack_tags.wv.cover.jpg
wavpack -q -y -b128 "$tmp/low.wav" -o wavpack_hybrid.wv
wavpack -q -y "$tmp/hd.wav" -o wavpack_24.wv
wavpack -q -y "$tmp/six.wav" -o wavpack_6ch.wv
sox -D "$tmp/low.wav" -r 7350 "$tmp/odd.wav"
wavpack -q -y "$tmp/odd.wav" -o wavpack_7350.wv

# ffmpeg's encoder and muxer (its APEv2 tag writer).
ffmpeg -v error -y -i "$tmp/cd.wav" -c:a wavpack -metadata title="Ff Title" \
    -metadata artist="Ff Artist" ffmpeg_tags.wv
ffmpeg -v error -y -i "$tmp/hd.wav" -c:a wavpack ffmpeg_24.wv
