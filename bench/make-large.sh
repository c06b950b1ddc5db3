#!/usr/bin/env bash
# Makes the large benchmark inputs into one folder (never committed): each file
# is made once and kept, so a second run costs nothing. A file whose tool
# cannot be had is skipped with a message; the others are still made.
#
#   bench/make-large.sh DIR
#
# DIR/mp3_cbr128_5m.mp3        5 MB CBR 128 kbit/s MP3, no tag
# DIR/mp3_cbr128_5m_id3.mp3    the same audio with an ID3v2.3 tag and a JPEG cover
# DIR/jpeg_exif_5m.jpg         5 MB JPEG with EXIF and an EXIF thumbnail
# DIR/png_5m.png               5 MB PNG
# DIR/mp4_moov_start_10m.mp4   10 MB H.264+AAC, moov before mdat
# DIR/mp4_moov_end_10m.mp4     the same streams, moov after mdat
# DIR/mkv_tail_10m.mkv         10 MB Matroska, tags and cover after the clusters
# DIR/mkv_tail_100m.mkv        100 MB, made the same way
# DIR/wma_10m.wma             10 MB WMA2 at 128 kbit/s with tags: the header in one read
# DIR/wmv_10m.wmv             10 MB WMV2 and WMA2: the same read whatever the size
# DIR/ogg_vorbis_4m.ogg        4 MB tagged Ogg Vorbis: the head pages and one tail read
# DIR/flac_cover_4m.flac       4 MB FLAC with tags and a front cover before the frames
# DIR/playlist_100k.m3u        extended M3U of 100,000 entries
# DIR/mpeg2_raw_20m.m2v        20 MB raw MPEG-2 video (720x576 interlaced): read from its head only
# DIR/ts_h264_aac_60m.ts       63 MB H.264 (1280x720) and AAC in 188-byte packets
# DIR/ts_h264_aac_120m.ts      the same streams twice over: bytes read must not grow with the size
# DIR/ts_mpeg2_ac3_60m.ts      65 MB MPEG-2 (720x480 29.97) and AC-3, as a broadcast recording
# DIR/m2ts_h264_ac3_60m.m2ts   the H.264 video with AC-3 in 192-byte packets (time-stamped)
# DIR/ps_mpeg2_ac3_60m.mpg     the MPEG-2 and AC-3 streams in a DVD-style program stream
# DIR/ps_mpeg2_ac3_6g.mpg      6 GiB sparse: that stream's packs, a hole of zeros, its last MiB
#
# One family at 60 MB, 600 MB and 6 GiB: bytes read must stay flat. The 60 MB
# files are real (stream copies of the files above, looped); the larger ones
# are sparse, the 60 MB file then a hole of zeros, cheap to make and to keep:
# ends "tail" (TS, PS, Ogg, MP3) also carry the 60 MB file's last MiB after
# the hole, where a reader looks for the duration; the others end in the hole,
# their structure holding the whole stream before it.
# DIR/mkv_tail_60m.mkv         Matroska as mkv_tail_10m.mkv, looped; _600m.mkv, _6g.mkv sparse
# DIR/wma_60m.wma              ASF (WMA2) as wma_10m.wma, looped; _600m.wma, _6g.wma sparse
# DIR/flac_cover_60m.flac      FLAC with tags and a cover; _600m.flac, _6g.flac sparse
# DIR/mp3_cbr128_60m.mp3       tagged CBR MP3 with an Info frame; _600m.mp3, _6g.mp3 sparse, tail
# DIR/ogg_vorbis_60m.ogg       Ogg Vorbis, looped; _600m.ogg, _6g.ogg sparse, tail
# DIR/avi_mpeg4_mp3_60m.avi     MPEG-4 Part 2 and MP3 in AVI; _600m.avi, _6g.avi sparse
# DIR/ts_h264_aac_600m.ts      ts_h264_aac_60m.ts sparse, tail; _6g.ts likewise
# DIR/ps_mpeg2_ac3_600m.mpg    ps_mpeg2_ac3_60m.mpg sparse, tail (the 6 GiB one above)
# DIR/mp4_moov_end_60m.mp4     MP4, moov after mdat, looped
# DIR/mp4_moov_start_60m.mp4   moov first; _600m.mp4, _6g.mp4 sparse
set -uo pipefail
export DEBIAN_FRONTEND=noninteractive

dir=${1:?usage: make-large.sh DIR}
mkdir -p "$dir/work"
cd "$dir" || exit 1

# Installs the Debian packages whose command is missing; false when one
# command stays missing.
have() {
    local missing=()
    local cmd
    for cmd in "$@"; do
        command -v "$cmd" >/dev/null 2>&1 || missing+=("$cmd")
    done
    ((${#missing[@]} == 0)) && return 0
    local pkgs=()
    for cmd in "${missing[@]}"; do
        case $cmd in
        ffmpeg) pkgs+=(ffmpeg) ;;
        lame) pkgs+=(lame) ;;
        convert) pkgs+=(imagemagick) ;;
        exiftool) pkgs+=(libimage-exiftool-perl) ;;
        mkvpropedit) pkgs+=(mkvtoolnix) ;;
        esac
    done
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    if ((${#pkgs[@]})); then
        { $sudo apt-get update -qq && $sudo apt-get install -y --no-install-recommends "${pkgs[@]}"; } \
            >/dev/null 2>&1
    fi
    for cmd in "${missing[@]}"; do
        command -v "$cmd" >/dev/null 2>&1 || return 1
    done
}

# produce FILE TOOLS... -- STEPS: runs the function STEPS unless FILE exists; it
# writes work/FILE, renamed into place only when complete.
produce() {
    local file=$1 steps=$2
    shift 2
    [ -s "$file" ] && return 0
    if ! have "$@"; then
        echo "make-large: skipped $file: needs $* (not installable here)" >&2
        return 0
    fi
    echo "make-large: making $file" >&2
    rm -f "work/$file"
    if "$steps" "work/$file" >work/log 2>&1 && [ -s "work/$file" ]; then
        mv "work/$file" "$file"
    else
        echo "make-large: failed to make $file:" >&2
        tail -5 work/log >&2
        rm -f "work/$file"
    fi
}

FF=(ffmpeg -nostdin -hide_banner -loglevel error -y)

cover() {
    [ -s work/cover.jpg ] ||
        "${FF[@]}" -f lavfi -i "testsrc2=s=600x600" -frames:v 1 -q:v 3 work/cover.jpg
}

# 5 MiB at 16,000 bytes a second.
MP3_SECONDS=328
pcm() {
    [ -s work/tone.wav ] ||
        "${FF[@]}" -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$MP3_SECONDS" \
            -f lavfi -i "anoisesrc=color=pink:amplitude=0.1:sample_rate=44100:duration=$MP3_SECONDS" \
            -filter_complex "[0][1]amerge=inputs=2" -ac 2 work/tone.wav
}

mp3_plain() {
    pcm && lame --quiet -b 128 --cbr work/tone.wav "$1"
}

mp3_tagged() {
    pcm && cover &&
        lame --quiet -b 128 --cbr --id3v2-only --tt "Large Bench Title" --ta "Bench Artist" \
            --tl "Bench Album" --ty 2024 --tn 3/12 --tg Rock --ti work/cover.jpg work/tone.wav "$1"
}

jpeg() {
    convert -size 160x120 xc:gray +noise Gaussian work/thumb.jpg &&
        convert -size 3600x2700 xc:gray +noise Gaussian -quality 94 -sampling-factor 2x2 "$1" &&
        exiftool -q -overwrite_original -Make="Bench Optics" -Model="Model 5" \
            -DateTimeOriginal="2024:05:06 07:08:09" -Orientation#=1 -ExposureTime=1/125 \
            -FNumber=5.6 -ISO=200 "-ThumbnailImage<=work/thumb.jpg" "$1"
}

png() {
    convert -size 1300x1300 xc: +noise Random -depth 8 "$1"
}

# About 10 MB: 60 s of 640x360 H.264 at 1.2 Mbit/s and AAC at 128 kbit/s.
mp4_end() {
    "${FF[@]}" -f lavfi -i "testsrc2=s=640x360:r=25:d=60" -f lavfi -i "sine=frequency=330:d=60" \
        -c:v libx264 -preset veryfast -b:v 1200k -maxrate 1200k -bufsize 2400k -pix_fmt yuv420p \
        -c:a aac -b:a 128k -metadata title="Large Bench Movie" -f mp4 "$1"
}

mp4_start() {
    [ -s mp4_moov_end_10m.mp4 ] &&
        "${FF[@]}" -i mp4_moov_end_10m.mp4 -map 0 -c copy -movflags +faststart -f mp4 "$1"
}

# The MP4's streams, looped to the size wanted, then tags and a cover that
# mkvpropedit places after the clusters: the layout of a file tagged after it
# was written.
mkv_tail() {
    local out=$1 loops=$2
    cover && [ -s mp4_moov_end_10m.mp4 ] || return 1
    cat >work/tags.xml <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Tags>
  <Tag>
    <Targets><TargetTypeValue>50</TargetTypeValue></Targets>
    <Simple><Name>TITLE</Name><String>Large Bench Movie</String></Simple>
    <Simple><Name>ARTIST</Name><String>Bench Artist</String></Simple>
    <Simple><Name>DATE_RELEASED</Name><String>2024</String></Simple>
    <Simple><Name>GENRE</Name><String>Documentary</String></Simple>
  </Tag>
</Tags>
EOF
    "${FF[@]}" -stream_loop "$loops" -i mp4_moov_end_10m.mp4 -map 0 -c copy -f matroska "$out" &&
        mkvpropedit -q "$out" --tags global:work/tags.xml \
            --attachment-name cover.jpg --attachment-mime-type image/jpeg \
            --add-attachment work/cover.jpg
}
mkv_10m() { mkv_tail "$1" 0; }
mkv_100m() { mkv_tail "$1" 9; }

# 640 s at 16,000 bytes a second.
wma() {
    pcm && "${FF[@]}" -stream_loop 1 -i work/tone.wav -t 640 -c:a wmav2 -b:a 128k \
        -metadata title="Large Bench Title" -metadata artist="Bench Artist" \
        -metadata album="Bench Album" -metadata genre=Rock -metadata track=3 "$1"
}

wmv() {
    "${FF[@]}" -f lavfi -i "testsrc2=s=640x360:r=25:d=60" -f lavfi -i "sine=frequency=330:d=60" \
        -c:v wmv2 -b:v 1200k -c:a wmav2 -b:a 128k -metadata title="Large Bench Movie" "$1"
}

ogg_vorbis() {
    pcm && "${FF[@]}" -i work/tone.wav -c:a libvorbis -q:a 3 -metadata title="Large Bench Title" \
        -metadata artist="Bench Artist" -f ogg "$1"
}

flac_cover() {
    pcm && cover &&
        "${FF[@]}" -i work/tone.wav -i work/cover.jpg -map 0 -map 1 -t 60 -c:a flac -c:v copy \
            -disposition:v attached_pic -metadata:s:v comment="Cover (front)" \
            -metadata title="Large Bench Title" -f flac "$1"
}

# About 20 MB: 40 s of 720x576 interlaced MPEG-2 at 4 Mbit/s, no container.
mpeg2_raw() {
    "${FF[@]}" -f lavfi -i "testsrc2=s=720x576:r=25:d=40" -c:v mpeg2video -b:v 4M -maxrate 4M \
        -bufsize 1835k -flags +ilme+ildct -top 1 -f mpeg2video "$1"
}

# About 63 MB: 80 s of 1280x720 H.264 at 6 Mbit/s and AAC at 128 kbit/s.
ts_h264_aac() {
    "${FF[@]}" -f lavfi -i "testsrc2=s=1280x720:r=25:d=80" -f lavfi -i "sine=frequency=330:d=80" \
        -c:v libx264 -preset veryfast -b:v 6M -maxrate 6M -bufsize 12M -pix_fmt yuv420p \
        -c:a aac -b:a 128k -f mpegts "$1"
}

# The 63 MB file looped once, time stamps running on.
ts_h264_aac_twice() {
    [ -s ts_h264_aac_60m.ts ] &&
        "${FF[@]}" -stream_loop 1 -i ts_h264_aac_60m.ts -map 0 -c copy -f mpegts "$1"
}

# About 65 MB: 60 s of 720x480 29.97 MPEG-2 at 8 Mbit/s and AC-3 at 384 kbit/s.
ts_mpeg2_ac3() {
    "${FF[@]}" -f lavfi -i "testsrc2=s=720x480:r=30000/1001:d=60" -f lavfi -i "sine=frequency=330:d=60" \
        -c:v mpeg2video -b:v 8M -minrate 8M -maxrate 8M -bufsize 1835k -aspect 16:9 \
        -c:a ac3 -b:a 384k -ar 48000 -ac 2 -f mpegts "$1"
}

m2ts_h264_ac3() {
    [ -s ts_h264_aac_60m.ts ] &&
        "${FF[@]}" -i ts_h264_aac_60m.ts -map 0 -c:v copy -c:a ac3 -b:a 384k \
            -mpegts_m2ts_mode 1 -f mpegts "$1"
}

ps_mpeg2_ac3() {
    [ -s ts_mpeg2_ac3_60m.ts ] && "${FF[@]}" -i ts_mpeg2_ac3_60m.ts -map 0 -c copy -f dvd "$1"
}

# The 60 MB program stream at the head of a sparse 6 GiB file, its last MiB
# at the end: the start phase must stop at its budget, the end phase find
# the tail's stamps, whatever lies between.
ps_mpeg2_ac3_6g() {
    local src=ps_mpeg2_ac3_60m.mpg size=$((6 * 1024 * 1024 * 1024)) tail=$((1024 * 1024))
    [ -s "$src" ] || return 1
    local len
    len=$(stat -c %s "$src") || return 1
    cp "$src" "$1" && truncate -s $((size - tail)) "$1" &&
        tail -c "$tail" "$src" >>"$1" && [ "$(stat -c %s "$1")" -eq "$size" ] && ((len > tail))
}

# The 60 MB files, stream copies looped from the smaller ones.
mkv_60m() { mkv_tail "$1" 5; }

wma_60m() {
    [ -s wma_10m.wma ] && "${FF[@]}" -stream_loop 5 -i wma_10m.wma -map 0 -c copy -f asf "$1"
}

# 656 s of the tone, about 60 MB of FLAC.
flac_60m() {
    pcm && cover &&
        "${FF[@]}" -stream_loop 1 -i work/tone.wav -i work/cover.jpg -map 0 -map 1 -c:a flac \
            -c:v copy -disposition:v attached_pic -metadata:s:v comment="Cover (front)" \
            -metadata title="Large Bench Title" -metadata artist="Bench Artist" -f flac "$1"
}

mp3_60m() {
    [ -s mp3_cbr128_5m_id3.mp3 ] &&
        "${FF[@]}" -stream_loop 11 -i mp3_cbr128_5m_id3.mp3 -map 0:a -c copy -id3v2_version 3 \
            -write_xing 1 -f mp3 "$1"
}

ogg_60m() {
    [ -s ogg_vorbis_4m.ogg ] &&
        "${FF[@]}" -stream_loop 14 -i ogg_vorbis_4m.ogg -map 0 -c copy -f ogg "$1"
}

# About 60 MB: 360 s of 640x360 MPEG-4 Part 2 at 1.2 Mbit/s and MP3 at 128 kbit/s.
avi_60m() {
    "${FF[@]}" -f lavfi -i "testsrc2=s=640x360:r=25:d=360" -f lavfi -i "sine=frequency=330:d=360" \
        -c:v mpeg4 -b:v 1200k -maxrate 1200k -bufsize 2400k -threads 4 -c:a libmp3lame -b:a 128k \
        -metadata title="Large Bench Movie" -f avi "$1"
}

mp4_end_60m() {
    [ -s mp4_moov_end_10m.mp4 ] &&
        "${FF[@]}" -stream_loop 5 -i mp4_moov_end_10m.mp4 -map 0 -c copy -f mp4 "$1"
}

mp4_start_60m() {
    [ -s mp4_moov_end_60m.mp4 ] &&
        "${FF[@]}" -i mp4_moov_end_60m.mp4 -map 0 -c copy -movflags +faststart -f mp4 "$1"
}

# sparse OUT SRC BYTES [tail]: SRC, a hole up to BYTES, and with "tail" SRC's
# last MiB at the end of the hole. Takes SRC's size on disk, whatever BYTES.
sparse() {
    local out=$1 src=$2 size=$3 mode=${4:-} tail=$((1024 * 1024))
    [ -s "$src" ] || return 1
    local len
    len=$(stat -c %s "$src") || return 1
    ((len > tail && len < size)) || return 1
    cp --sparse=always "$src" "$out" || return 1
    if [ "$mode" = tail ]; then
        truncate -s $((size - tail)) "$out" && tail -c "$tail" "$src" >>"$out" || return 1
    else
        truncate -s "$size" "$out" || return 1
    fi
    [ "$(stat -c %s "$out")" -eq "$size" ]
}

MB600=$((600 * 1000 * 1000))
GIB6=$((6 * 1024 * 1024 * 1024))
sparse_600m() { sparse "$1" "$SPARSE_SRC" "$MB600" "$SPARSE_MODE"; }
sparse_6g() { sparse "$1" "$SPARSE_SRC" "$GIB6" "$SPARSE_MODE"; }

# sparse_pair STEM EXT SRC [tail]: STEM_600m.EXT and STEM_6g.EXT from SRC.
sparse_pair() {
    SPARSE_SRC=$3 SPARSE_MODE=${4:-}
    produce "$1_600m.$2" sparse_600m truncate
    produce "$1_6g.$2" sparse_6g truncate
}

playlist() {
    awk 'BEGIN {
        print "#EXTM3U"
        for (i = 1; i <= 100000; i++) {
            artist = i % 997
            printf "#EXTINF:%d,Artist %d - Track %d\n", 120 + i % 300, artist, i
            printf "Music/Artist %d/Album %d/%05d Track %d.mp3\n", artist, i % 89, i, i
        }
    }' >"$1"
}

produce mp3_cbr128_5m.mp3 mp3_plain ffmpeg lame
produce mp3_cbr128_5m_id3.mp3 mp3_tagged ffmpeg lame
produce jpeg_exif_5m.jpg jpeg convert exiftool
produce png_5m.png png convert
produce mp4_moov_end_10m.mp4 mp4_end ffmpeg
produce mp4_moov_start_10m.mp4 mp4_start ffmpeg
produce mkv_tail_10m.mkv mkv_10m ffmpeg mkvpropedit
produce mkv_tail_100m.mkv mkv_100m ffmpeg mkvpropedit
produce wma_10m.wma wma ffmpeg
produce wmv_10m.wmv wmv ffmpeg
produce ogg_vorbis_4m.ogg ogg_vorbis ffmpeg
produce flac_cover_4m.flac flac_cover ffmpeg
produce playlist_100k.m3u playlist awk
produce mpeg2_raw_20m.m2v mpeg2_raw ffmpeg
produce ts_h264_aac_60m.ts ts_h264_aac ffmpeg
produce ts_h264_aac_120m.ts ts_h264_aac_twice ffmpeg
produce ts_mpeg2_ac3_60m.ts ts_mpeg2_ac3 ffmpeg
produce m2ts_h264_ac3_60m.m2ts m2ts_h264_ac3 ffmpeg
produce ps_mpeg2_ac3_60m.mpg ps_mpeg2_ac3 ffmpeg
produce ps_mpeg2_ac3_6g.mpg ps_mpeg2_ac3_6g truncate
produce mkv_tail_60m.mkv mkv_60m ffmpeg mkvpropedit
produce wma_60m.wma wma_60m ffmpeg
produce flac_cover_60m.flac flac_60m ffmpeg
produce mp3_cbr128_60m.mp3 mp3_60m ffmpeg
produce ogg_vorbis_60m.ogg ogg_60m ffmpeg
produce avi_mpeg4_mp3_60m.avi avi_60m ffmpeg
produce mp4_moov_end_60m.mp4 mp4_end_60m ffmpeg
produce mp4_moov_start_60m.mp4 mp4_start_60m ffmpeg
sparse_pair mkv_tail mkv mkv_tail_60m.mkv
sparse_pair wma wma wma_60m.wma
sparse_pair flac_cover flac flac_cover_60m.flac
sparse_pair mp3_cbr128 mp3 mp3_cbr128_60m.mp3 tail
sparse_pair ogg_vorbis ogg ogg_vorbis_60m.ogg tail
sparse_pair avi_mpeg4_mp3 avi avi_mpeg4_mp3_60m.avi
sparse_pair ts_h264_aac ts ts_h264_aac_60m.ts tail
sparse_pair mp4_moov_start mp4 mp4_moov_start_60m.mp4
SPARSE_SRC=ps_mpeg2_ac3_60m.mpg SPARSE_MODE=tail
produce ps_mpeg2_ac3_600m.mpg sparse_600m truncate
# Only the finished files stay: the benchmark reads every file here.
rm -rf work
exit 0
