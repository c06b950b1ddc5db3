#!/bin/sh
# Matroska fixtures written by GStreamer's matroskamux, beside ffmpeg's and
# mkvmerge's in make.sh. Needs gstreamer1.0-tools with the base, good and bad
# plugins.
set -e
cd "$(dirname "$0")"
G="gst-launch-1.0 -q"
V="videotestsrc num-buffers=75 ! video/x-raw,format=I420,width=160,height=120,framerate=25/1"

# HEVC (V_MPEGH/ISO/HEVC) and Opus (A_OPUS).
$G matroskamux name=m ! filesink location=gst_hevc_opus.mkv \
    $V ! x265enc bitrate=16 speed-preset=ultrafast ! h265parse ! m. \
    audiotestsrc num-buffers=150 ! audio/x-raw,rate=48000,channels=1 ! opusenc bitrate=8000 ! m.
# H.264 and FLAC (A_FLAC).
$G matroskamux name=m ! filesink location=gst_h264_flac.mkv \
    videotestsrc num-buffers=25 ! video/x-raw,format=I420,width=96,height=64,framerate=25/1 \
    ! x264enc bitrate=16 ! h264parse ! m. \
    audiotestsrc num-buffers=8 ! audio/x-raw,rate=8000,channels=1 ! flacenc ! flacparse ! m.
