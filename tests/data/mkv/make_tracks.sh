#!/bin/sh
# Makes the Matroska fixtures with several audio and subtitle tracks and
# their languages and flags: mkvmerge and ffmpeg (Matroska) and GStreamer's
# matroskamux. One second of content keeps each file a few kilobytes.
set -e
cd "$(dirname "$0")"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
FF="ffmpeg -hide_banner -loglevel error -y -bitexact"
V="-f lavfi -i testsrc=size=160x120:rate=25:duration=1"
A="-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1"
A2="-f lavfi -i sine=frequency=660:sample_rate=44100:duration=1"
X264="-c:v libx264 -preset veryfast -g 25 -pix_fmt yuv420p"

printf '1\n00:00:00,000 --> 00:00:01,000\nHello\n' > "$T/sub.srt"
printf 'WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nHello\n' > "$T/sub.vtt"
$FF -i "$T/sub.srt" "$T/sub.ass"

# Video, AC-3 (eng, not default) and AAC (fre, default), then three subtitle
# kinds: SubRip (eng), ASS (ger, forced) and WebVTT (no language).
$FF $V $A $A2 $X264 -profile:v high -level 4.0 -map 0:v -map 1:a -map 2:a \
    -c:a:0 ac3 -b:a:0 96k -ac:a:0 2 -c:a:1 aac -b:a:1 64k -ac:a:1 1 "$T/av.mkv"
mkvmerge -q -o mkvmerge_tracks.mkv \
    --language 1:eng --default-track-flag 1:0 --language 2:fre --default-track-flag 2:1 "$T/av.mkv" \
    --language 0:eng --default-track-flag 0:0 "$T/sub.srt" \
    --language 0:ger --forced-display-flag 0:1 --default-track-flag 0:0 "$T/sub.ass" \
    --language 0:und --default-track-flag 0:0 "$T/sub.vtt"

# ffmpeg's own Matroska writer: MP3 (spa) then Opus (jpn), the first default;
# a SubRip track (ita).
$FF $V $A $A2 -i "$T/sub.srt" $X264 -profile:v main -level 3.1 -map 0:v -map 1:a -map 2:a -map 3:s \
    -c:a:0 libmp3lame -b:a:0 64k -c:a:1 libopus -b:a:1 32k -c:s srt \
    -metadata:s:a:0 language=spa -metadata:s:a:1 language=jpn -metadata:s:s:0 language=ita \
    -disposition:a:0 default -disposition:a:1 0 ffmpeg_tracks.mkv

# GStreamer's matroskamux: two Vorbis tracks with language tags.
gst-launch-1.0 -q matroskamux name=m ! filesink location=gst_two_audio.mka \
    audiotestsrc num-buffers=20 freq=440 ! audio/x-raw,rate=48000,channels=2 ! audioconvert ! \
      vorbisenc ! taginject tags="language-code=deu" ! m. \
    audiotestsrc num-buffers=20 freq=660 ! audio/x-raw,rate=44100,channels=1 ! audioconvert ! \
      vorbisenc ! taginject tags="language-code=eng" ! m.
