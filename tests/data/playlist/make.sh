#!/bin/sh
# Makes the HLS playlists used by the playlist tests with ffmpeg's HLS muxer.
# Only the playlists are kept: the tests read no segment.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A media playlist: 6 s of video cut into 2 s segments.
ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=size=64x36:rate=10 -t 6 \
    -c:v libx264 -g 10 -f hls -hls_time 2 -hls_list_size 0 \
    -hls_segment_filename 'media%d.ts' media.m3u8
cp media.m3u8 "$here/ffmpeg-media.m3u8"

# A master playlist over two variants of the same source.
ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=size=64x36:rate=10 -t 4 \
    -map 0:v -map 0:v -c:v libx264 -g 10 -b:v:0 200k -s:v:0 64x36 -b:v:1 100k -s:v:1 32x18 \
    -f hls -hls_time 2 -hls_list_size 0 -master_pl_name master.m3u8 \
    -var_stream_map 'v:0 v:1' -hls_segment_filename 'v%v/seg%d.ts' 'v%v/index.m3u8'
cp master.m3u8 "$here/ffmpeg-master.m3u8"
