#!/bin/sh
# Makes the DTS fixtures with ffmpeg's experimental DTS core encoder. A few
# frames keep each file a few kilobytes. Run from anywhere; the outputs are
# committed.
set -e
cd "$(dirname "$0")"
FF="ffmpeg -hide_banner -loglevel error -y -bitexact"
SIX="[0]asplit=6[a][b][c][d][e][f];[a][b][c][d][e][f]join=inputs=6:channel_layout=5.1"

ffmpeg_tone() { echo "-f lavfi -i sine=frequency=440:sample_rate=$1:duration=0.05"; }
$FF $(ffmpeg_tone 48000) -filter_complex "$SIX" -c:a dca -strict -2 -b:a 768k ff_51_48000.dts
$FF $(ffmpeg_tone 48000) -ac 2 -c:a dca -strict -2 -b:a 384k ff_20_48000.dts
