#!/bin/sh
# The expected cover bytes of every fixture that embeds a picture, extracted
# by peer tools (exiftool, ffmpeg, mkvextract) and written next to the fixture
# as FIXTURE.cover.jpg or FIXTURE.cover.png, so that `qvprobe cover` is checked
# against what they find. Where two peers can extract a picture, both must
# agree. Run: sh tests/data/make-covers.sh
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# exiftool TAG FIXTURE: the tag's bytes as exiftool writes them.
exif() { exiftool -b -"$1" "$2" >"$tmp/exif"; }
# ffmpeg: the attached picture stream copied out untouched.
ffpic() { ffmpeg -v error -y -i "$1" -map 0:v -c copy -f data "$tmp/ffmpeg"; }
same() { cmp "$tmp/exif" "$tmp/ffmpeg" || { echo "peers disagree on $1" >&2; exit 1; }; }
# keep FIXTURE SOURCE: named after the picture's own signature.
keep() {
    case $(od -An -tx1 -N4 "$2" | tr -d ' ') in
        ffd8ff*) cp "$2" "$1.cover.jpg" ;;
        89504e47) cp "$2" "$1.cover.png" ;;
        *) echo "$1: the peer's picture is neither JPEG nor PNG" >&2; exit 1 ;;
    esac
}

exif ThumbnailImage image/exif.jpg
keep image/exif.jpg "$tmp/exif"
for f in image/orient6.jpg image/mirror5.jpg image/im_exif.webp image/heifenc_exif_thumb.heic \
    image/avifenc_irot_exif.avif; do
    exif ThumbnailImage "$f"
    keep "$f" "$tmp/exif"
done

for f in mp3/v23_apic.mp3 mp3/v24_tdrc.mp3 mpega/eyed3_cover.mp2 mp4/aac_tags_cover.m4a; do
    case $f in *.m4a) exif CoverArt "$f" ;; *) exif Picture "$f" ;; esac
    ffpic "$f"
    same "$f"
    keep "$f" "$tmp/exif"
done

for f in mkv/h264_aac.mkv mkv/mkvmerge_cover.mkv mkv/tags_at_end.mkv; do
    mkvextract "$f" attachments "1:$tmp/mkv" >/dev/null
    keep "$f" "$tmp/mkv"
done

# ASF (WM/Picture), FLAC PICTURE blocks and Ogg METADATA_BLOCK_PICTURE
# comments: exiftool reads them all; ffmpeg where it maps the picture as a
# stream (not WM/Picture, and not every FLAC with several pictures).
for f in asf/mutagen_cover.wma ogg/opus_opusenc.opus ogg/vorbis_oggenc.ogg flac/cd_ffmpeg.flac \
    flac/cd_flac.flac flac/hd_flac.flac; do
    exif Picture "$f"
    if ffpic "$f" 2>/dev/null && [ -s "$tmp/ffmpeg" ]; then same "$f"; fi
    keep "$f" "$tmp/exif"
done

# A cover whose base64 text runs over two Ogg pages.
for f in ogg/big_cover_vorbiscomment.ogg; do
    exif Picture "$f"
    ffpic "$f"
    same "$f"
    keep "$f" "$tmp/exif"
done
