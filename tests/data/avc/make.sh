#!/bin/sh
# Encodes one frame per case with ffmpeg's libx264, cuts the first sequence
# parameter set NAL unit out of the Annex B stream and records it as hex with
# what ffprobe reports for the same stream (and the HRD and timing fields
# ffmpeg's trace_headers filter decodes). Writes sps.txt beside this script.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$here/sps.txt"
: >"$out"

# name | size | rate | pix_fmt | encoder options
cases='
baseline_320x240|320x240|25|yuv420p|-profile:v baseline -x264-params force-cfr=1
main_352x288_vfr|352x288|30000/1001|yuv420p|-profile:v main
main_720x480_sar10_11|720x480|30000/1001|yuv420p|-profile:v main -vf setsar=10/11 -x264-params force-cfr=1
high_640x360|640x360|24|yuv420p|-profile:v high -x264-params force-cfr=1
high_1920x1080|1920x1080|25|yuv420p|-profile:v high -x264-params force-cfr=1
high_gray_320x180|320x180|25|gray|-profile:v high -x264-params force-cfr=1
high10_320x240|320x240|50|yuv420p10le|-profile:v high10 -x264-params force-cfr=1
high422_320x240|320x240|25|yuv422p|-profile:v high422 -x264-params force-cfr=1
high444_cqm_320x240|320x240|25|yuv444p|-profile:v high444 -x264-params force-cfr=1:cqm=jvt
high444_lossless_320x240|320x240|25|yuv444p|-profile:v high444 -qp 0 -x264-params force-cfr=1
interlaced_720x576_sar16_15|720x576|25|yuv420p|-profile:v main -vf setsar=16/15 -x264-params force-cfr=1:interlaced=1:tff=1
interlaced_1920x1080|1920x1080|25|yuv420p|-profile:v high -x264-params force-cfr=1:interlaced=1:tff=1
hrd_cbr_320x240|320x240|25|yuv420p|-profile:v main -b:v 500k -maxrate 500k -bufsize 1000k -x264-params force-cfr=1:nal-hrd=cbr
hrd_vbr_320x240|320x240|25|yuv420p|-profile:v high -b:v 500k -maxrate 800k -bufsize 1600k -x264-params force-cfr=1:nal-hrd=vbr
'

echo "$cases" | while IFS='|' read -r name size rate pixfmt opts; do
    [ -n "$name" ] || continue
    f="$work/$name.h264"
    # shellcheck disable=SC2086
    ffmpeg -nostdin -v error -f lavfi -i "testsrc=size=$size:rate=$rate" -frames:v 1 \
        -pix_fmt "$pixfmt" -c:v libx264 $opts -y "$f"
    hex=$(python3 - "$f" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
starts = []
i = 0
while True:
    i = data.find(b'\x00\x00\x01', i)
    if i < 0:
        break
    starts.append(i + 3)
    i += 3
for n, s in enumerate(starts):
    if data[s] & 0x1F == 7:
        end = starts[n + 1] - 3 if n + 1 < len(starts) else len(data)
        nal = data[s:end]
        while nal.endswith(b'\x00'):
            nal = nal[:-1]
        print(nal.hex())
        break
PY
)
    probe=$(ffprobe -v error -select_streams v:0 -show_entries \
        stream=profile,level,width,height,sample_aspect_ratio,display_aspect_ratio,pix_fmt,field_order,r_frame_rate \
        -of compact=p=0 "$f")
    trace=$(ffmpeg -nostdin -v info -i "$f" -c copy -bsf:v trace_headers -f null - 2>&1 |
        awk '/Sequence Parameter Set/{n++} n==1' |
        grep -E ' (chroma_format_idc|frame_mbs_only_flag|pic_order_cnt_type|frame_crop_[a-z]+_offset|sar_width|sar_height|aspect_ratio_idc|num_units_in_tick|time_scale|fixed_frame_rate_flag|bit_rate_scale|bit_rate_value_minus1\[0\]|cbr_flag\[0\]|bit_depth_luma_minus8|separate_colour_plane_flag|seq_scaling_matrix_present_flag|qpprime_y_zero_transform_bypass_flag) ' |
        awk '{print $5 "=" $NF}' | tr '\n' ' ')
    printf '%s\n  sps %s\n  ffprobe %s\n  trace %s\n' "$name" "$hex" "$probe" "$trace" >>"$out"
done
cat "$out"
