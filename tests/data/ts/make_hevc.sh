#!/bin/sh
# HEVC transport streams from ffmpeg with libx265: a second of test picture at
# 176x100 (coded 176x104, so the conformance window crops 4 lines), alone and
# with AAC; and Main 10 with HDR10 signalling (BT.2020, PQ, mastering display
# and content light level SEI).
set -eu
cd "$(dirname "$0")"
FF="ffmpeg -nostdin -hide_banner -loglevel error -y"
SMALL="-f lavfi -i testsrc=s=176x100:r=25:d=1"
TONE="-f lavfi -i sine=frequency=440:sample_rate=48000:d=1"
X265="-c:v libx265 -preset ultrafast -crf 40"
HDR10="colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc"
HDR10="$HDR10:master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1)"
HDR10="$HDR10:max-cll=1000,400"
$FF $SMALL $X265 -pix_fmt yuv420p -x265-params log-level=error -f mpegts hevc.ts
$FF $SMALL $TONE $X265 -pix_fmt yuv420p -x265-params log-level=error -c:a aac -b:a 64k \
    -f mpegts hevc_aac.ts
$FF $SMALL $X265 -pix_fmt yuv420p10le -x265-params "log-level=error:$HDR10" -f mpegts \
    hevc_main10_hdr10.ts
