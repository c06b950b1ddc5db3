#!/bin/sh
# Today's video codecs and their signalling in Matroska: libx265 Main 10 with
# HDR10 from ffmpeg (Colour with MasteringMetadata) and HLG, libaom AV1 at 10
# bits, libvpx VP9 profile 2 in WebM (and remuxed by mkvmerge); and mkvmerge's projection pose roll on
# an H.264 track: a roll of -90 (counterclockwise degrees) is a 90-degree
# clockwise turn (ffprobe: rotation -90).
set -eu
cd "$(dirname "$0")"
FF="ffmpeg -nostdin -hide_banner -loglevel error -y"
SMALL="-f lavfi -i testsrc=s=176x100:r=25:d=0.4"
HDR10="colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc"
HDR10="$HDR10:master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1)"
HDR10="$HDR10:max-cll=1000,400"
X265="-c:v libx265 -preset ultrafast -crf 40 -pix_fmt yuv420p10le"
$FF $SMALL $X265 -x265-params "log-level=error:$HDR10" \
    -color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc hevc_main10_hdr10.mkv
$FF $SMALL $X265 -x265-params "log-level=error:colorprim=bt2020:transfer=arib-std-b67:colormatrix=bt2020nc" \
    -color_primaries bt2020 -color_trc arib-std-b67 -colorspace bt2020nc hevc_hlg.mkv
$FF $SMALL -c:v libaom-av1 -cpu-used 8 -crf 50 -pix_fmt yuv420p10le av1_10bit.mkv
$FF $SMALL -c:v libvpx-vp9 -profile:v 2 -pix_fmt yuv420p10le -deadline realtime -cpu-used 8 \
    -b:v 100k vp9_profile2.webm
# ffmpeg writes no VP9 CodecPrivate; mkvmerge writes WebM's feature list.
mkvmerge -q -o vp9_profile2_mkvmerge.webm vp9_profile2.webm
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
$FF $SMALL -c:v libx264 -preset ultrafast -crf 45 -pix_fmt yuv420p "$tmp/plain.mkv"
mkvmerge -q -o mkvmerge_rotate90.mkv --projection-pose-roll 0:-90 "$tmp/plain.mkv"
