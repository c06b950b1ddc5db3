#!/bin/sh
# Makes the native FLAC fixtures (Debian: flac, ffmpeg, sox,
# gstreamer1.0-plugins-good). Run from this folder.
set -e
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

ffmpeg -v error -y -f lavfi -i "testsrc=size=32x32:rate=1" -frames:v 1 -q:v 8 cover.jpg
ffmpeg -v error -y -f lavfi -i "testsrc=size=16x16:rate=1" -frames:v 1 back.png

# 16-bit stereo 44.1 kHz, 2.6 s; 24-bit mono 96 kHz, 1.4 s: near silence
# (a tone of one step), so the files stay small.
sox -D -n -r 44100 -c 2 -b 16 "$tmp/cd.wav" synth 2.6 square 50 vol 0.00003
sox -D -n -r 96000 -c 1 -b 24 "$tmp/hd.wav" synth 1.4 square 50 vol 0.0000001

# flac with tags and a front cover, and a back cover before it (metaflac);
# padding between.
flac --silent -f -8 --padding=512 -T "TITLE=Flac Title" -T "ARTIST=Flac Artist" \
    -T "ALBUM=Flac Album" -T "GENRE=Folk" -T "DATE=2012-05-01" -T "TRACKNUMBER=3/10" \
    -T "DISCNUMBER=1/2" -o cd_flac.flac "$tmp/cd.wav"
metaflac --import-picture-from="4|image/png|Back||back.png" cd_flac.flac
metaflac --import-picture-from="3|image/jpeg|Front||cover.jpg" cd_flac.flac

flac --silent -f -5 -T "TITLE=High Rate" -o hd_flac.flac "$tmp/hd.wav"
metaflac --import-picture-from="cover.jpg" hd_flac.flac

# ffmpeg (tags, a cover as attached picture), sox, GStreamer.
ffmpeg -v error -y -i "$tmp/cd.wav" -i cover.jpg -map 0 -map 1 -c:a flac -c:v copy \
    -disposition:v attached_pic -metadata:s:v comment="Cover (front)" \
    -metadata title="Ffmpeg Title" -metadata artist="Ffmpeg Artist" cd_ffmpeg.flac
sox "$tmp/hd.wav" hd_sox.flac
gst-launch-1.0 -q filesrc location="$tmp/cd.wav" ! wavparse ! audioconvert ! flacenc \
    ! filesink location=cd_gst.flac

# Album artist and compilation comments by metaflac.
ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.5 -c:a flac \
    "$tmp/album.flac"
cp "$tmp/album.flac" album_metaflac.flac
metaflac --remove-all-tags --set-tag="ARTIST=Track Artist" --set-tag="ALBUMARTIST=Album Artist" \
    --set-tag=COMPILATION=1 album_metaflac.flac
