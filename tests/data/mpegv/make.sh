#!/bin/sh
# Raw MPEG-1/2 video elementary streams from two writers (FFmpeg and
# GStreamer's mjpegtools and libav encoders); a few frames of a flat test
# picture each, so the files stay small. Expected values in the tests come
# from ffprobe -show_streams on these files.
set -e
cd "$(dirname "$0")"
F="ffmpeg -hide_banner -loglevel error -y"
# MPEG-1, CIF at 25 frames/s.
$F -f lavfi -i "color=c=gray:size=352x288:rate=25" -frames:v 3 -c:v mpeg1video -b:v 1150k ff_mpeg1_cif25.m1v
# MPEG-2 Main Profile at Main Level, 720x576 interlaced at 25 frames/s, 4:3.
$F -f lavfi -i "color=c=gray:size=720x576:rate=25" -frames:v 3 -c:v mpeg2video -b:v 6M \
   -flags +ilme+ildct -top 1 -aspect 4:3 ff_mpeg2_pal_i.m2v
# 720x480 interlaced at 29.97 frames/s, 16:9, with colour description.
$F -f lavfi -i "color=c=gray:size=720x480:rate=30000/1001" -frames:v 3 -c:v mpeg2video -b:v 6M \
   -flags +ilme+ildct -top 0 -aspect 16:9 -color_primaries smpte170m -color_trc smpte170m \
   -colorspace smpte170m ff_mpeg2_ntsc_i.m2v
# Main Profile at High Level, 1920x1080 interlaced at 25 frames/s.
$F -f lavfi -i "color=c=gray:size=1920x1080:rate=25" -frames:v 2 -c:v mpeg2video -b:v 15M \
   -flags +ilme+ildct -top 1 -aspect 16:9 ff_mpeg2_1080i.m2v
# Progressive 4:2:2 profile, 720p at 50 frames/s, own intra matrix in the sequence header.
$F -f lavfi -i "color=c=gray:size=1280x720:rate=50" -frames:v 2 -c:v mpeg2video -b:v 20M \
   -pix_fmt yuv422p -intra_matrix "8,16,19,22,26,27,29,34,16,16,22,24,27,29,34,37,19,22,26,27,29,34,34,38,22,22,26,27,29,34,37,40,22,26,27,29,32,35,40,48,26,27,29,32,35,40,48,58,26,27,29,34,38,46,56,69,27,29,35,38,46,56,69,83" \
   ff_mpeg2_422_720p50.m2v
G="gst-launch-1.0 -q"
# mjpegtools: DVD format (PAL), interlaced.
$G videotestsrc num-buffers=3 pattern=solid-color ! video/x-raw,width=720,height=576,framerate=25/1,format=I420,interlace-mode=interleaved \
   ! mpeg2enc format=8 ! filesink location=mjpeg_dvd_pal.m2v
# mjpegtools: MPEG-1 VCD (PAL, 352x288).
$G videotestsrc num-buffers=3 pattern=solid-color ! video/x-raw,width=352,height=288,framerate=25/1,format=I420 \
   ! mpeg2enc format=1 ! filesink location=mjpeg_vcd.m1v
# mjpegtools: DVD format (NTSC, 16:9), interlaced. (GStreamer's avenc_mpeg2video
# refuses every frame rate here, so mjpegtools is GStreamer's writer.)
$G videotestsrc num-buffers=3 pattern=solid-color ! video/x-raw,width=720,height=480,framerate=30000/1001,format=I420,interlace-mode=interleaved \
   ! mpeg2enc format=8 aspect=3 ! filesink location=mjpeg_dvd_ntsc.m2v
