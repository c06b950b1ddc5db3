#!/bin/sh
# Small transport streams from ffmpeg and GStreamer: each a second or two of
# test picture and tone. Needs ffmpeg (with libx264) and gst-launch-1.0 with
# the good, bad and ugly plugins, gst-libav and mjpegtools' mpeg2enc
# (gstreamer1.0-plugins-bad).
set -eu
cd "$(dirname "$0")"
FF="ffmpeg -nostdin -hide_banner -loglevel error -y"
SD="-f lavfi -i smptebars=s=720x480:r=30000/1001:d=2"
PAL="-f lavfi -i smptebars=s=720x576:r=25:d=2"
SMALL="-f lavfi -i testsrc=s=176x144:r=25:d=2"
TONE="-f lavfi -i sine=frequency=440:sample_rate=48000:d=2"
MP2Q="-c:v mpeg2video -b:v 200k -maxrate 200k -bufsize 224k -g 15"
# MPEG-2 SD with MPEG audio and with AC-3 (the North American and European forms).
$FF $SD $TONE -shortest $MP2Q -aspect 16:9 -c:a mp2 -b:a 128k -ac 2 -f mpegts mpeg2_sd_mp2.ts
$FF $SD $TONE -shortest $MP2Q -aspect 16:9 -c:a ac3 -b:a 192k -ac 2 -f mpegts mpeg2_sd_ac3.ts
$FF $PAL $TONE -shortest $MP2Q -flags +ilme+ildct -top 1 -aspect 4:3 -c:a ac3 -b:a 192k -ac 2 -f mpegts mpeg2_pal_ac3.ts
# H.264 with AAC in ADTS and in LATM, with E-AC-3, with DTS.
$FF $SMALL $TONE -c:v libx264 -preset ultrafast -crf 45 -c:a aac -b:a 64k -f mpegts h264_aac.ts
$FF $SMALL $TONE -c:v libx264 -preset ultrafast -crf 45 -c:a aac -b:a 64k \
    -mpegts_flags latm -f mpegts h264_aac_latm.ts
$FF $SMALL $TONE -c:v libx264 -preset ultrafast -crf 45 -c:a eac3 -b:a 96k -f mpegts h264_eac3.ts
$FF $SMALL $TONE -c:v libx264 -preset ultrafast -crf 45 -c:a dts -strict -2 -b:a 320k \
    -ac 2 -f mpegts h264_dts.ts
# H.264 Main level 4.0 1080i (29.97, top field first) with AC-3, an AVC_TS_NA size
# and rate; H.264 Main level 3.0 at 480x576 (square pixels, 25p) with AAC in
# LATM, an AVC_TS_EU one. Flat bars keep them small at these sizes.
$FF -f lavfi -i smptebars=s=1920x1080:r=30000/1001:d=2 $TONE -c:v libx264 -preset ultrafast -crf 45 \
    -profile:v high -level 4.0 -flags +ildct+ilme -x264opts tff=1 -pix_fmt yuv420p -aspect 16:9 \
    -c:a ac3 -b:a 128k -ac 2 -f mpegts h264_ac3_1080i.ts
$FF -f lavfi -i smptebars=s=480x576:r=25:d=2 $TONE -c:v libx264 -preset veryfast -crf 45 \
    -profile:v main -level 3.0 -pix_fmt yuv420p -c:a aac -b:a 64k -mpegts_flags latm \
    -f mpegts h264_aac_latm_sd.ts
# 192-byte packets (M2TS) with LPCM, as Blu-ray writes it.
$FF $SMALL $TONE -t 0.3 -c:v libx264 -preset ultrafast -crf 45 -c:a pcm_bluray -ac 2 \
    -mpegts_m2ts_mode 1 -f mpegts h264_lpcm.m2ts
# A two-second HLS segment.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
$FF -f lavfi -i testsrc=s=176x144:r=25:d=4 -f lavfi -i sine=frequency=440:sample_rate=48000:d=4 \
    -c:v libx264 -preset ultrafast -g 50 -crf 45 -c:a aac -b:a 64k \
    -f hls -hls_time 2 -hls_segment_filename "$tmp/seg%d.ts" "$tmp/index.m3u8"
cp "$tmp/seg1.ts" hls_segment.ts
# GStreamer's muxer: H.264 and AAC.
gst-launch-1.0 -q videotestsrc num-buffers=50 ! video/x-raw,width=176,height=144,framerate=25/1 ! \
    x264enc bitrate=50 speed-preset=ultrafast ! h264parse ! mpegtsmux name=mux ! filesink location=gst_h264_aac.ts \
    audiotestsrc num-buffers=94 ! audio/x-raw,rate=48000 ! avenc_aac ! aacparse ! mux.
# GStreamer's muxer with mjpegtools' MPEG-2 encoder and AC-3: 352x480 4:3 at
# 29.97, one and a half seconds.
gst-launch-1.0 -q videotestsrc pattern=smpte num-buffers=45 ! \
    video/x-raw,format=I420,width=352,height=480,framerate=30000/1001 ! \
    mpeg2enc format=3 aspect=2 bitrate=300 norm=n max-gop-size=45 quantisation=31 ! mpegvideoparse ! \
    mpegtsmux name=mux ! filesink location=gst_mpeg2_ac3.ts \
    audiotestsrc num-buffers=70 ! audio/x-raw,rate=48000,channels=2 ! avenc_ac3 bitrate=64000 ! ac3parse ! mux.
# GStreamer's muxer in 192-byte packets (time-stamped, as Blu-ray and AVCHD write
# them): H.264 and AC-3.
gst-launch-1.0 -q videotestsrc num-buffers=50 ! video/x-raw,format=I420,width=176,height=144,framerate=25/1 ! \
    x264enc bitrate=50 speed-preset=ultrafast ! h264parse ! mpegtsmux m2ts-mode=true name=mux ! \
    filesink location=gst_h264_ac3.m2ts \
    audiotestsrc num-buffers=94 ! audio/x-raw,rate=48000,channels=2 ! avenc_ac3 bitrate=64000 ! ac3parse ! mux.

# A DVB service name in the SDT (UTF-8, so ffmpeg marks it with 0x15).
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=25:duration=1 \
    -f lavfi -i sine=duration=1 -c:v mpeg2video -b:v 200k -c:a mp2 -b:a 64k \
    -metadata service_name="Café TV" -metadata service_provider="Provider" -f mpegts \
    dvb_service_name.ts
