#!/bin/sh
# Makes the AVI fixtures: small pictures, a few frames, short sound. Needs
# ffmpeg (with libx264 and libmp3lame) and GStreamer's tools
# (gstreamer1.0-tools, -plugins-base, -plugins-good).
set -e
cd "$(dirname "$0")"
V="testsrc=size=64x48:rate=25:duration=2"
A="sine=f=440:r=22050:duration=2"
# MPEG-4 Part 2 tagged XVID, with MP3 (WAVE format tag 0x55).
# Detailed enough to pass the 100 kbit/s the video rate needs.
ffmpeg -v error -y -f lavfi -i "testsrc=size=128x96:rate=25:duration=1" -f lavfi -i "$A" \
    -c:v mpeg4 -vtag XVID -q:v 4 -c:a libmp3lame -b:a 32k -ac 1 -t 1 mpeg4_xvid_mp3.avi
# DivX-tagged MPEG-4 Part 2 with 8-bit PCM and INFO tags.
ffmpeg -v error -y -f lavfi -i "$V" -f lavfi -i "sine=f=440:r=8000:duration=2" \
    -c:v mpeg4 -vtag DIVX -q:v 31 -c:a pcm_u8 \
    -metadata title="Clip" -metadata artist="Someone" -metadata genre="Test" \
    -metadata date="2023" divx_pcm_info.avi
# Motion JPEG with 16-bit PCM.
ffmpeg -v error -y -f lavfi -i "testsrc=size=32x24:rate=10:duration=1" -f lavfi \
    -i "sine=f=440:r=8000:duration=1" -c:v mjpeg -q:v 31 -c:a pcm_s16le mjpeg_pcm.avi
# H.264.
ffmpeg -v error -y -f lavfi -i "$V" -c:v libx264 -preset ultrafast -crf 51 h264.avi
# Audio only (PCM: MP3 frames would be a valid MP3 file too).
ffmpeg -v error -y -f lavfi -i "sine=f=440:r=8000:duration=1" -c:a pcm_s16le audio_only_pcm.avi
# GStreamer's muxer: Motion JPEG and 16-bit PCM.
gst-launch-1.0 -q videotestsrc num-buffers=10 ! video/x-raw,width=32,height=24,framerate=10/1 \
    ! jpegenc quality=5 ! mux. audiotestsrc num-buffers=10 samplesperbuffer=800 \
    ! audio/x-raw,rate=8000,channels=1,format=S16LE ! mux. avimux name=mux \
    ! filesink location=gst_mjpeg_pcm.avi
