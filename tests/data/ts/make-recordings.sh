#!/bin/sh
# Transport streams as broadcast recorders keep them: a multiplex of two
# programs (ffmpeg -program), and tstools' own writer over a program stream.
# Needs ffmpeg and tstools (ps2ts).
set -eu
cd "$(dirname "$0")"
FF="ffmpeg -nostdin -hide_banner -loglevel error -y"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
MP2Q="-c:v mpeg2video -b:v 200k -maxrate 200k -bufsize 224k -g 15"

# Two programs: MPEG-2 PAL with MP2, and a second picture with AC-3.
$FF -f lavfi -i smptebars=s=720x576:r=25:d=2 -f lavfi -i sine=f=440:r=48000:d=2 \
    -f lavfi -i testsrc=s=352x288:r=25:d=2 -f lavfi -i sine=f=880:r=48000:d=2 \
    -map 0:v -map 1:a -map 2:v -map 3:a $MP2Q -c:a:0 mp2 -b:a:0 128k -c:a:1 ac3 -b:a:1 96k \
    -program title=One:st=0:st=1 -program title=Two:st=2:st=3 -f mpegts two_programs.ts

# tstools' ps2ts over an ffmpeg DVD program stream.
$FF -f lavfi -i smptebars=s=720x480:r=30000/1001:d=2 -f lavfi -i sine=f=440:r=48000:d=2 \
    $MP2Q -c:a ac3 -b:a 96k -f dvd "$tmp/in.mpg"
ps2ts -quiet "$tmp/in.mpg" tstools_ps2ts_mpeg2_ac3.ts
