#!/bin/sh
# Makes a transport stream with two DVB subtitle streams (eng, fin): ffmpeg
# re-encodes the DVD sub-pictures of ../mpegps/spumux_two_subpictures.vob
# (made by ../mpegps/make_tracks.sh) as DVB subtitles.
set -e
cd "$(dirname "$0")"
ffmpeg -hide_banner -loglevel error -y -bitexact -i ../mpegps/spumux_two_subpictures.vob \
    -map 0:v -map 0:a -map 0:s:0 -map 0:s:1 -c:v copy -c:a copy -c:s dvbsub \
    -metadata:s:s:0 language=eng -metadata:s:s:1 language=fin -f mpegts ffmpeg_dvbsub.ts
