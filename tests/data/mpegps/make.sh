#!/bin/sh
# Small MPEG-2 program streams for the MPEG-PS parser tests: flat-colour
# MPEG-2 video (so that a DVD-sized picture stays a few KB a second) with
# each audio codec a DVD may carry, from ffmpeg's VOB and DVD muxers and
# GStreamer's mpegpsmux, and one MPEG-1 system stream (refused). Needs
# ffmpeg and gst-launch-1.0 (gstreamer1.0-plugins-bad, -libav).
set -e
cd "$(dirname "$0")"
FF="ffmpeg -hide_banner -loglevel error -y"
pal="color=c=0x3060a0:s=720x576:r=25"
ntsc="color=c=0x60a030:s=720x480:r=30000/1001"
tone="sine=f=440:r=48000"
v="-c:v mpeg2video -g 50 -b:v 50k"

$FF -f lavfi -i "$pal:d=2" -f lavfi -i "$tone:d=2" $v -c:a ac3 -b:a 64k -ac 2 \
    -f dvd ff_dvd_mpeg2_ac3_pal.vob
$FF -f lavfi -i "$ntsc:d=2" -f lavfi -i "$tone:d=2" $v -c:a ac3 -b:a 96k -ac 6 \
    -f vob ff_vob_mpeg2_ac3_ntsc.mpg
$FF -f lavfi -i "$pal:d=2" -f lavfi -i "$tone:d=1" $v -strict -2 -c:a dca -b:a 256k -ac 1 \
    -f dvd ff_dvd_mpeg2_dts_pal.vob
$FF -f lavfi -i "$ntsc:d=2" -f lavfi -i "$tone:d=0.3" $v -c:a pcm_dvd -ac 1 \
    -f dvd ff_dvd_mpeg2_lpcm_ntsc.vob
$FF -f lavfi -i "$pal:d=2" -f lavfi -i "$tone:d=2" $v -c:a mp2 -b:a 64k -ac 1 \
    -f vob ff_vob_mpeg2_mp2_pal.mpg
$FF -f lavfi -i "color=c=0x3060a0:s=1280x720:r=25:d=1.8" -f lavfi -i "$tone:d=1.8" $v \
    -c:a ac3 -b:a 64k -f vob ff_vob_mpeg2_ac3_720p.mpg
# MPEG-1 system stream: MPEG-1 pack headers (.bin: the raw MPEG video
# parser finds its sequence header, so it is kept out of the recognition table).
$FF -f lavfi -i "color=c=0x3060a0:s=352x288:r=25:d=3" -f lavfi -i "$tone:d=3" \
    -c:v mpeg1video -g 50 -b:v 100k -c:a mp2 -b:a 64k -ac 1 -f mpeg ff_mpeg1_system.bin

# GStreamer's muxer over elementary streams from ffmpeg (gst-libav's MPEG-2
# video encoder refuses every frame rate it is given).
tmp=$(mktemp -d)
$FF -f lavfi -i "$pal:d=1.8" $v -f mpeg2video "$tmp/v.m2v"
$FF -f lavfi -i "$tone:d=1.8" -c:a mp2 -b:a 64k -ac 1 -f mp2 "$tmp/a.mp2"
gst-launch-1.0 -q mpegpsmux name=mux ! filesink location=gst_mpegpsmux_mpeg2_mp2.mpg \
    filesrc location="$tmp/v.m2v" ! mpegvideoparse ! mux. \
    filesrc location="$tmp/a.mp2" ! mpegaudioparse ! mux.
rm -rf "$tmp"
