#!/bin/sh
# MP4, 3GP and QuickTime fixtures written by GStreamer's muxers (mp4mux,
# qtmux, 3gppmux), beside ffmpeg's in make.sh. Needs gstreamer1.0-tools with
# the base, good, bad and ugly plugins and gstreamer1.0-libav.
set -e
cd "$(dirname "$0")"
G="gst-launch-1.0 -q"
V="videotestsrc num-buffers=75 ! video/x-raw,format=I420,width=160,height=120,framerate=25/1"

# Fragmented MP4 (mvex with mehd, empty sample tables, one fragment a second).
$G $V ! x264enc bitrate=32 key-int-max=25 ! video/x-h264,profile=main ! h264parse \
    ! mp4mux fragment-duration=1000 ! filesink location=gst_fragmented.mp4
# AMR-NB alone in 3GPP.
$G audiotestsrc num-buffers=50 ! audio/x-raw,rate=8000,channels=1 ! amrnbenc \
    ! 3gppmux ! filesink location=gst_amr.3gp
# 16-bit big-endian PCM in QuickTime ("twos").
$G audiotestsrc num-buffers=8 samplesperbuffer=1000 ! audio/x-raw,format=S16BE,rate=8000,channels=1 \
    ! qtmux ! filesink location=gst_pcm.mov
# MP3 in MP4 (mp4a, object type 0x6B).
$G audiotestsrc num-buffers=45 ! audio/x-raw,rate=22050,channels=1 \
    ! lamemp3enc target=bitrate bitrate=32 cbr=true ! mpegaudioparse ! mp4mux \
    ! filesink location=gst_mp3.mp4
# AC-3 in MP4 ("ac-3").
$G audiotestsrc num-buffers=90 ! audio/x-raw,rate=48000,channels=2 ! avenc_ac3 bitrate=64000 \
    ! ac3parse ! mp4mux ! filesink location=gst_ac3.mp4
# HEVC in MP4 ("hvc1").
$G $V ! x265enc bitrate=16 speed-preset=ultrafast ! h265parse ! mp4mux \
    ! filesink location=gst_hevc.mp4
# Opus in MP4 ("Opus"/"dOps"), stereo.
$G audiotestsrc num-buffers=20 ! audio/x-raw,rate=48000,channels=2 ! opusenc bitrate=32000 \
    ! mp4mux ! filesink location=gst_opus.mp4
