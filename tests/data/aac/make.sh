#!/bin/sh
# Makes the AAC fixtures: ADTS files from ffmpeg's encoder and from GStreamer's
# voaacenc, and a LOAS/LATM stream from ffmpeg. Half a second of content keeps
# each file a few kilobytes. Run from anywhere; the outputs are committed.
set -e
cd "$(dirname "$0")"
FF="ffmpeg -hide_banner -loglevel error -y -bitexact"
tone() { echo "-f lavfi -i sine=frequency=440:sample_rate=$1:duration=0.5 -ac $2"; }

$FF $(tone 44100 2) -c:a aac -b:a 128k -f adts ff_lc_stereo_44100.aac
$FF $(tone 22050 1) -c:a aac -b:a 48k -f adts ff_lc_mono_22050.aac
$FF -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=0.5" \
    -filter_complex "[0]asplit=6[a][b][c][d][e][f];[a][b][c][d][e][f]join=inputs=6:channel_layout=5.1" \
    -c:a aac -b:a 384k -f adts ff_lc_51_48000.aac
$FF $(tone 48000 2) -c:a aac -b:a 96k -f latm ff_lc_stereo_48000.latm

# GStreamer: voaacenc with the ADTS framing of aacparse.
gst-launch-1.0 -q audiotestsrc num-buffers=16 blocksize=4096 ! \
    audio/x-raw,rate=32000,channels=2 ! voaacenc bitrate=64000 ! aacparse ! \
    audio/mpeg,stream-format=adts ! filesink location=vo_lc_stereo_32000.aac

# ffmpeg's ADTS muxer with an ID3v2 tag in front.
$FF $(tone 44100 2) -c:a aac -b:a 96k -f adts -write_id3v2 1 -metadata title="Tagged ADTS" \
    -metadata artist="Someone" -metadata album="Album" ff_id3_lc_44100.aac
