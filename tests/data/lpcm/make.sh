#!/bin/sh
# Makes the LPCM fixtures with ffmpeg: DVD LPCM in a program stream and
# Blu-ray LPCM in a transport stream. A few audio frames keep each file a few
# kilobytes. Run from anywhere; the outputs are committed.
set -e
cd "$(dirname "$0")"
FF="ffmpeg -hide_banner -loglevel error -y -bitexact"
tone() { echo "-f lavfi -i sine=frequency=440:sample_rate=$1:duration=$2"; }

$FF $(tone 48000 0.02) -ac 2 -c:a pcm_dvd -f vob dvd_16_48000_stereo.vob
$FF $(tone 96000 0.01) -ac 2 -c:a pcm_dvd -sample_fmt s32 -f vob dvd_24_96000_stereo.vob
$FF $(tone 48000 0.02) -ac 2 -c:a pcm_bluray -mpegts_m2ts_mode 1 -f mpegts bd_16_48000_stereo.m2ts
$FF $(tone 48000 0.01) -filter_complex \
    "[0]asplit=6[a][b][c][d][e][f];[a][b][c][d][e][f]join=inputs=6:channel_layout=5.1" \
    -c:a pcm_bluray -sample_fmt s32 -mpegts_m2ts_mode 1 -f mpegts bd_24_48000_51.m2ts
