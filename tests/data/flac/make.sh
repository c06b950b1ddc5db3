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

# An ID3v2 tag in front of the stream: mutagen (ID3v2.4, with a front cover;
# the Vorbis comment has only the title) and ffmpeg's ID3v2.3 writer (the tag
# of an empty MP3, put in front of a FLAC file without comments).
sox -D -n -r 44100 -c 2 -b 16 "$tmp/short.wav" synth 0.5 square 50 vol 0.00003
flac --silent -f -T "TITLE=Vorbis Title" -o id3_mutagen.flac "$tmp/short.wav"
/usr/bin/python3 - <<'PY'
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TCON, TRCK, TDRC, APIC
tag = ID3()
tag.add(TIT2(encoding=3, text="Id3 Title"))
tag.add(TPE1(encoding=3, text="Id3 Artist"))
tag.add(TALB(encoding=3, text="Id3 Album"))
tag.add(TCON(encoding=3, text="Blues"))
tag.add(TRCK(encoding=3, text="5/12"))
tag.add(TDRC(encoding=3, text="2015"))
tag.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=open("cover.jpg", "rb").read()))
tag.save("id3_mutagen.flac", v2_version=4)
PY
cp cover.jpg id3_mutagen.flac.cover.jpg
flac --silent -f --no-padding -o "$tmp/plain.flac" "$tmp/short.wav"
ffmpeg -v error -y -f lavfi -i anullsrc=r=44100:cl=mono -t 0 -c:a mp3 -id3v2_version 3 \
    -write_xing 0 -metadata title="Ffmpeg Id3 Title" -metadata artist="Ffmpeg Id3 Artist" \
    "$tmp/tag.mp3"
/usr/bin/python3 - "$tmp/tag.mp3" "$tmp/plain.flac" id3_ffmpeg.flac <<'PY'
import sys
tag = open(sys.argv[1], "rb").read()
assert tag[:3] == b"ID3"
size = 10 + ((tag[6] << 21) | (tag[7] << 14) | (tag[8] << 7) | tag[9])
open(sys.argv[3], "wb").write(tag[:size] + open(sys.argv[2], "rb").read())
PY
# Album artist and compilation comments by metaflac.
ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.5 -c:a flac \
    "$tmp/album.flac"
cp "$tmp/album.flac" album_metaflac.flac
metaflac --remove-all-tags --set-tag="ARTIST=Track Artist" --set-tag="ALBUMARTIST=Album Artist" \
    --set-tag=COMPILATION=1 album_metaflac.flac
