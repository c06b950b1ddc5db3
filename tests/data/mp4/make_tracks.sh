#!/bin/sh
# Makes the MP4 fixtures with several audio and subtitle tracks and their
# languages: ffmpeg (mov_text, WebVTT and TTML subtitles) and GStreamer's
# mp4mux. One second of content keeps each file a few kilobytes.
set -e
cd "$(dirname "$0")"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
FF="ffmpeg -hide_banner -loglevel error -y -bitexact"
V="-f lavfi -i testsrc=size=160x120:rate=25:duration=1"
A="-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1"
A2="-f lavfi -i sine=frequency=660:sample_rate=44100:duration=1"
X264="-c:v libx264 -preset veryfast -g 25 -pix_fmt yuv420p -profile:v main -level 3.1"
printf '1\n00:00:00,000 --> 00:00:01,000\nHello\n' > "$T/sub.srt"

# AAC (eng, not default) then AAC (fre, default); mov_text (spa) and
# mov_text (ita, default).
$FF $V $A $A2 -i "$T/sub.srt" -i "$T/sub.srt" -map 0 -map 1 -map 2 -map 3 -map 4 $X264 \
    -c:a aac -b:a 64k -ac:a:0 2 -ac:a:1 1 -c:s mov_text \
    -metadata:s:a:0 language=eng -metadata:s:a:1 language=fre \
    -metadata:s:s:0 language=spa -metadata:s:s:1 language=ita \
    -disposition:a:0 0 -disposition:a:1 default -disposition:s:0 0 -disposition:s:1 default \
    ffmpeg_tracks.mp4
# TTML subtitles (stpp), with a language.
$FF $V $A -i "$T/sub.srt" -map 0 -map 1 -map 2 $X264 -c:a aac -b:a 64k \
    -c:s ttml -metadata:s:s:0 language=kor -metadata:s:a:0 language=swe ffmpeg_stpp.mp4
# GStreamer's mp4mux: two AAC tracks with language tags.
gst-launch-1.0 -q mp4mux name=m ! filesink location=gst_two_audio.m4a \
    audiotestsrc num-buffers=20 freq=440 ! audio/x-raw,rate=48000,channels=2 ! audioconvert ! \
      avenc_aac ! taginject tags="language-code=deu" ! m. \
    audiotestsrc num-buffers=20 freq=660 ! audio/x-raw,rate=44100,channels=1 ! audioconvert ! \
      avenc_aac ! taginject tags="language-code=nld" ! m.
