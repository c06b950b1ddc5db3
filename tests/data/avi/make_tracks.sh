#!/bin/sh
# Makes the AVI fixtures with compressed audio (AC-3, DTS, AAC) and with two
# audio streams: three seconds each, where a rate taken from the sample
# format instead of the stream's byte rate shows in the duration. Needs ffmpeg.
set -e
cd "$(dirname "$0")"
FF="ffmpeg -hide_banner -loglevel error -y -bitexact"
V="-f lavfi -i testsrc=size=64x48:rate=25:duration=3"
A="-f lavfi -i sine=f=440:r=48000:duration=3"
A2="-f lavfi -i sine=f=660:r=44100:duration=3"
VC="-c:v mpeg4 -vtag XVID -q:v 31"
$FF $V $A $VC -c:a ac3 -b:a 192k -ac 2 ff_ac3.avi
$FF $V $A $VC -c:a dca -strict -2 -b:a 320k -ac 2 ff_dts.avi
$FF $V $A $VC -c:a aac -b:a 64k -ac 2 ff_aac.avi
# Two audio streams, their names (strn) holding language codes.
$FF $V $A $A2 -map 0 -map 1 -map 2 $VC -c:a:0 libmp3lame -b:a:0 64k -ac:a:0 2 \
    -c:a:1 ac3 -b:a:1 96k -ac:a:1 1 -metadata:s:a:0 title=eng -metadata:s:a:1 title=fr \
    ff_two_audio.avi
