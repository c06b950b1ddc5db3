#!/bin/sh
# Today's video codecs and their signalling in MP4, from ffmpeg: libx265 Main
# 10 with HDR10 (colour in the VUI and in "colr"), libaom AV1, libvpx VP9
# profile 2 (10-bit), and H.264 tracks whose track header matrix turns them
# 90 and 270 degrees. Each is a fraction of a second of test picture.
set -eu
cd "$(dirname "$0")"
FF="ffmpeg -nostdin -hide_banner -loglevel error -y"
SMALL="-f lavfi -i testsrc=s=176x100:r=25:d=0.4"
HDR10="colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc"
HDR10="$HDR10:master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1)"
HDR10="$HDR10:max-cll=1000,400"
COLOUR="-color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc"
$FF $SMALL -c:v libx265 -preset ultrafast -crf 40 -pix_fmt yuv420p10le \
    -x265-params "log-level=error:$HDR10" $COLOUR -tag:v hvc1 hevc_main10_hdr10.mp4
$FF $SMALL -c:v libaom-av1 -cpu-used 8 -crf 50 -pix_fmt yuv420p av1.mp4
$FF $SMALL -c:v libvpx-vp9 -profile:v 2 -pix_fmt yuv420p10le -deadline realtime -cpu-used 8 \
    -b:v 100k vp9_profile2.mp4
# This ffmpeg (5.1) writes the track matrix only when copying a stream, and
# takes "rotate" as counterclockwise degrees: rotate=270 gives the matrix of a
# 90-degree clockwise turn (MediaInfo: Rotation 90, ffprobe: rotation -90), as
# phones write portrait video; rotate=90 gives the 270-degree one.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
$FF $SMALL -c:v libx264 -preset ultrafast -crf 45 -pix_fmt yuv420p "$tmp/plain.mp4"
$FF -i "$tmp/plain.mp4" -c copy -metadata:s:v rotate=270 rotate90.mp4
$FF -i "$tmp/plain.mp4" -c copy -metadata:s:v rotate=90 rotate270.mov
