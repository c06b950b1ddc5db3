#!/bin/sh
# Makes the ASF fixtures for durations of streamable files and for several
# audio streams with languages: ffmpeg's asf_stream muxer and GStreamer's
# asfmux with streamable=true write no play duration in the header.
set -e
cd "$(dirname "$0")"
FF="ffmpeg -hide_banner -loglevel error -y -bitexact"
A="-f lavfi -i sine=frequency=440:sample_rate=22050:duration=3"
A2="-f lavfi -i sine=frequency=660:sample_rate=44100:duration=3"
V="-f lavfi -i testsrc=size=64x48:rate=10:duration=3"

$FF $A -ac 1 -c:a wmav2 -b:a 32k -f asf_stream ffmpeg_stream.wma
gst-launch-1.0 -q audiotestsrc num-buffers=65 samplesperbuffer=1024 ! \
    audio/x-raw,rate=22050,channels=1 ! audioconvert ! avenc_wmav2 bitrate=32000 ! \
    asfmux streamable=true ! filesink location=gst_streamable.wma
# Video with two audio languages.
$FF $V $A $A2 -map 0 -map 1 -map 2 -c:v wmv2 -b:v 50k -c:a wmav2 -b:a:0 32k -ac:a:0 1 \
    -b:a:1 64k -ac:a:1 2 -metadata:s:a:0 language=eng -metadata:s:a:1 language=ger two_audio.wmv
