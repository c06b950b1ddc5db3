#!/bin/sh
# Program streams as DVD and VCD authoring tools write them: dvdauthor's VOB
# (navigation packs, first audio pack after the first GOP), mplex's DVD and
# VCD streams over mjpegtools' own encoders, ffmpeg's NTSC VCD (MPEG-1 packs
# of 2324 bytes) and GStreamer's mpegpsmux carrying ADTS AAC. Flat colour at
# low bit rates keeps each a few hundred KB. Needs ffmpeg, mjpegtools
# (mpeg2enc, mp2enc, mplex), dvdauthor and gst-launch-1.0 (plugins-bad, -good).
set -eu
cd "$(dirname "$0")"
FF="ffmpeg -nostdin -hide_banner -loglevel error -y"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pal="color=c=0x3060a0:s=720x576:r=25"
ntsc="color=c=0x60a030:s=720x480:r=30000/1001"
tone="sine=f=440:r=48000"

# dvdauthor over an ffmpeg DVD stream; the title set's first VOB.
$FF -f lavfi -i "$pal:d=3" -f lavfi -i "$tone:d=3" -target pal-dvd -b:v 300k -maxrate 400k \
    -bufsize 1835k -c:a ac3 -b:a 64k "$tmp/in.mpg"
VIDEO_FORMAT=PAL dvdauthor -o "$tmp/dvd" -t "$tmp/in.mpg" >/dev/null 2>&1
cp "$tmp/dvd/VIDEO_TS/VTS_01_1.VOB" dvdauthor_pal_ac3.vob

# mplex: mpeg2enc/mp2enc elementary streams; -f 8 (DVD) and -f 1 (VCD).
# Four frames of noise make the first GOP large: mplex places the first
# audio pack after it, about 124 KiB in.
$FF -f lavfi -i "nullsrc=s=720x480:r=30000/1001:d=2,geq=lum='if(lt(N\,4)\,random(1)*255\,100)':cb=128:cr=128" \
    -pix_fmt yuv420p -f yuv4mpegpipe - 2>/dev/null | mpeg2enc -v 0 -f 8 -b 4000 -o "$tmp/dvd.m2v"
$FF -f lavfi -i "$tone:d=2" -ac 2 "$tmp/a48.wav"
mp2enc -v 0 -r 48000 -b 128 -o "$tmp/a48.mp2" < "$tmp/a48.wav"
mplex -v 0 -f 8 -o mplex_dvd_ntsc_mp2.mpg "$tmp/dvd.m2v" "$tmp/a48.mp2" 2>/dev/null
$FF -f lavfi -i "color=c=0x3060a0:s=352x288:r=25:d=2" -pix_fmt yuv420p -f yuv4mpegpipe - \
    2>/dev/null | mpeg2enc -v 0 -f 1 -o "$tmp/vcd.m1v"
$FF -f lavfi -i "sine=f=440:r=44100:d=2" -ac 2 "$tmp/a44.wav"
mp2enc -v 0 -V -o "$tmp/a44.mp2" < "$tmp/a44.wav"
mplex -v 0 -f 1 -o mplex_vcd_pal.mpg "$tmp/vcd.m1v" "$tmp/a44.mp2"

# ffmpeg's NTSC VCD target, 2 s.
$FF -f lavfi -i "color=c=0x60a030:s=352x240:r=30000/1001:d=2" -f lavfi -i "sine=f=440:r=44100:d=2" \
    -target ntsc-vcd ff_ntsc_vcd.mpg

# GStreamer's mpegpsmux with ADTS AAC beside MPEG-2 video.
$FF -f lavfi -i "$pal:d=2" -c:v mpeg2video -g 50 -b:v 50k -f mpeg2video "$tmp/v.m2v"
$FF -f lavfi -i "$tone:d=2" -c:a aac -b:a 64k -f adts "$tmp/a.aac"
gst-launch-1.0 -q mpegpsmux name=mux ! filesink location=gst_mpegpsmux_mpeg2_aac.mpg \
    filesrc location="$tmp/v.m2v" ! mpegvideoparse ! mux. \
    filesrc location="$tmp/a.aac" ! aacparse ! mux.

# The same muxer with H.264 video: only the stream map (stream type 0x1B)
# tells it from MPEG video under stream id 0xE0.
$FF -f lavfi -i testsrc=s=320x240:r=25:d=2 -c:v libx264 -preset ultrafast -bsf:v h264_mp4toannexb \
    -f h264 "$tmp/v.h264"
gst-launch-1.0 -q mpegpsmux name=mux ! filesink location=gst_mpegpsmux_h264_aac.mpg \
    filesrc location="$tmp/v.h264" ! h264parse ! mux. \
    filesrc location="$tmp/a.aac" ! aacparse ! mux.
