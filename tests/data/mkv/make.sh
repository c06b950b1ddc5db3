#!/bin/sh
# Makes the Matroska fixtures. Small sizes and one second of content keep
# each file a few kilobytes.
set -e
cd "$(dirname "$0")"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
FF="ffmpeg -hide_banner -loglevel error -y -bitexact"
V="-f lavfi -i testsrc=size=160x120:rate=25:duration=1"
A="-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1"
X264="-c:v libx264 -preset veryfast -g 25 -pix_fmt yuv420p"

# A cover picture for the attachment.
$FF -f lavfi -i color=c=red:size=16x16 -frames:v 1 "$T/cover.jpg"
cp "$T/cover.jpg" cover.jpg

# H.264 Main 3.1 + AAC, with file tags (written after the clusters) and a cover.
$FF $V $A $X264 -profile:v main -level 3.1 -c:a aac -b:a 64k \
    -metadata title="Test Title" -metadata artist="Test Artist" -metadata genre="Test Genre" \
    -metadata DATE_RELEASED=2012-05-01 \
    -attach "$T/cover.jpg" -metadata:s:t mimetype=image/jpeg -metadata:s:t filename=cover.jpg \
    h264_aac.mkv
# H.264 High 4.0 + AC-3.
$FF $V $A $X264 -profile:v high -level 4.0 -c:a ac3 -b:a 96k h264_ac3.mkv
# H.264 Main 3.0 + MP3.
$FF $V $A $X264 -profile:v main -level 3.0 -c:a libmp3lame -b:a 64k h264_mp3.mkv
# H.264 Main 4.0 + DTS.
$FF $V $A $X264 -profile:v main -level 4.0 -c:a dca -strict -2 -ac 2 -t 0.4 h264_dts.mkv
# Audio only.
$FF $A -c:a aac -b:a 32k audio.mka
# Subtitles only.
printf '1\n00:00:00,000 --> 00:00:01,000\nHello\n' > "$T/sub.srt"
$FF -i "$T/sub.srt" -c:s srt -f matroska subtitle.mks
# WebM.
$FF $V $A -c:v libvpx -b:v 100k -c:a libvorbis webm_vp8_vorbis.webm
$FF $V $A -c:v libvpx-vp9 -b:v 100k -deadline realtime -c:a libopus webm_vp9_opus.webm
# mkvmerge layout: attachments and tags before the clusters, a cover by name.
printf '<?xml version="1.0"?>\n<Tags><Tag><Simple><Name>TITLE</Name><String>Merged</String></Simple></Tag></Tags>\n' > "$T/tags.xml"
cp "$T/cover.jpg" "$T/small_cover.jpg"
mkvmerge -q -o mkvmerge_cover.mkv --global-tags "$T/tags.xml" \
    --attachment-mime-type image/jpeg --attach-file "$T/small_cover.jpg" h264_mp3.mkv
# Tags and a cover appended after the clusters, reached through the SeekHead.
cp h264_mp3.mkv tags_at_end.mkv
printf '<?xml version="1.0"?>\n<Tags><Tag><Simple><Name>TITLE</Name><String>At the end</String></Simple><Simple><Name>ARTIST</Name><String>Appended</String></Simple></Tag></Tags>\n' > "$T/end.xml"
mkvpropedit -q tags_at_end.mkv --tags global:"$T/end.xml" --attachment-mime-type image/jpeg \
    --attachment-name cover.jpg --add-attachment "$T/cover.jpg"
# Written to a pipe: no Duration, no Cues; the last block's time gives the length.
$FF -f lavfi -i testsrc=size=64x48:rate=25:duration=3 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 \
    -c:v libx264 -preset veryfast -g 25 -pix_fmt yuv420p -c:a aac -b:a 32k \
    -f matroska pipe:1 > pipe_no_duration.mkv
gst-launch-1.0 -q audiotestsrc num-buffers=94 samplesperbuffer=1024 ! audio/x-raw,rate=32000 \
    ! audioconvert ! vorbisenc ! matroskamux streamable=true ! filesink location=gst_streamable.mka
# Album-level tags (TargetTypeValue 50): the album artist.
printf '<?xml version="1.0"?>\n<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets><Simple><Name>ARTIST</Name><String>Various Artists</String></Simple><Simple><Name>TITLE</Name><String>The Album</String></Simple></Tag><Tag><Targets><TargetTypeValue>30</TargetTypeValue></Targets><Simple><Name>ARTIST</Name><String>Track Artist</String></Simple></Tag></Tags>\n' > "$T/album.xml"
mkvmerge -q -o album_artist.mka --global-tags "$T/album.xml" audio.mka
