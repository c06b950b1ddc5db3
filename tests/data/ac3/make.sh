#!/bin/sh
# Makes the AC-3 and E-AC-3 fixtures with ffmpeg's encoders and GStreamer's
# avenc_ac3. A few frames keep each file a few kilobytes. Run from anywhere;
# the outputs are committed.
set -e
cd "$(dirname "$0")"
FF="ffmpeg -hide_banner -loglevel error -y -bitexact"
tone() { echo "-f lavfi -i sine=frequency=440:sample_rate=$1:duration=$2"; }
SIX="[0]asplit=6[a][b][c][d][e][f];[a][b][c][d][e][f]join=inputs=6:channel_layout=5.1"

$FF $(tone 48000 0.2) -ac 2 -c:a ac3 -b:a 192k ff_20_48000.ac3
$FF $(tone 44100 0.2) -ac 2 -c:a ac3 -b:a 96k ff_20_44100.ac3
$FF $(tone 48000 0.2) -filter_complex "$SIX" -c:a ac3 -b:a 448k ff_51_48000.ac3
$FF $(tone 48000 0.2) -ac 2 -c:a eac3 -b:a 96k -f eac3 ff_20_48000.ec3
$FF $(tone 48000 0.2) -filter_complex "$SIX" -c:a eac3 -b:a 256k -f eac3 ff_51_48000.ec3

# GStreamer: avenc_ac3 written as raw frames by ac3parse.
gst-launch-1.0 -q audiotestsrc num-buffers=8 blocksize=6144 ! \
    audio/x-raw,rate=32000,channels=1 ! avenc_ac3 bitrate=64000 ! ac3parse ! \
    filesink location=gst_10_32000.ac3

# GStreamer: avenc_eac3, stereo at 44.1 kHz (GStreamer has no E-AC-3 framer:
# the encoder's frames go to the file as they are).
gst-launch-1.0 -q audiotestsrc num-buffers=4 blocksize=6144 ! audioconvert ! \
    audio/x-raw,format=F32LE,rate=44100,channels=2 ! avenc_eac3 bitrate=96000 ! \
    filesink location=gst_20_44100.ec3
