#!/bin/sh
# Makes transport streams carrying compressed audio with ffmpeg's muxer, for
# the audio elementary-stream parsers fed with their PES payloads. A tenth of
# a second keeps each file a few kilobytes. Run from anywhere; the outputs are
# committed.
set -e
cd "$(dirname "$0")"
FF="ffmpeg -hide_banner -loglevel error -y -bitexact"
tone() { echo "-f lavfi -i sine=frequency=440:sample_rate=$1:duration=$2"; }

# ADTS, AC-3 and DTS streams in one transport stream (PIDs 0x100 to 0x102),
# and an LATM stream in another, for the compressed audio stream parsers.
$FF $(tone 48000 0.1) -map 0:a -map 0:a -map 0:a -ac 2 -c:a:0 aac -c:a:1 ac3 -c:a:2 dca \
    -strict -2 -b:a:2 768k -f mpegts ts_adts_ac3_dts.ts
$FF $(tone 44100 0.1) -ac 2 -c:a aac -mpegts_flags latm -f mpegts ts_latm.ts
