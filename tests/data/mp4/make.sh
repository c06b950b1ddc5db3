#!/bin/sh
# Regenerates the MP4 fixtures with Debian's ffmpeg. Kept small: short
# synthetic sources at low bit rates.
set -e
cd "$(dirname "$0")"
FF="ffmpeg -hide_banner -loglevel error -y -fflags +bitexact"
BX="-flags:v +bitexact -flags:a +bitexact"

# A 32x32 JPEG cover.
$FF -f lavfi -i testsrc=s=32x32:d=1 -frames:v 1 -q:v 8 cover.jpg

# M4A, AAC-LC stereo 44.1 kHz, iTunes tags and the cover (moov at the end).
$FF -f lavfi -i sine=f=440:r=44100:d=1 -i cover.jpg -map 0:a -map 1:v -ac 2 \
    -c:a aac -b:a 96k -c:v copy -disposition:v attached_pic \
    -metadata title="Test Title" -metadata artist="Test Artist" -metadata album="Test Album" \
    -metadata genre="Jazz" -metadata date="2009" -metadata track="7/12" -metadata disc="1/2" \
    $BX aac_tags_cover.m4a

# H.264 Baseline CIF 25 fps + AAC, moov at the start.
$FF -f lavfi -i testsrc=s=352x288:r=25:d=2 -f lavfi -i sine=r=48000:d=2 \
    -c:v libx264 -profile:v baseline -level 3.0 -b:v 500k -pix_fmt yuv420p \
    -ac 2 -c:a aac -b:a 64k -movflags +faststart $BX avc_bl_cif_aac.mp4

# H.264 Main SD 720x576 25 fps, moov at the end.
$FF -f lavfi -i testsrc=s=720x576:r=25:d=1 -f lavfi -i sine=r=48000:d=1 \
    -c:v libx264 -profile:v main -level 3.0 -crf 45 -pix_fmt yuv420p \
    -c:a aac -b:a 64k $BX avc_main_sd.mp4

# H.264 High 1080p 25 fps, video only.
$FF -f lavfi -i testsrc=s=1920x1080:r=25:d=0.4 \
    -c:v libx264 -profile:v high -level 4.0 -crf 51 -pix_fmt yuv420p $BX avc_high_1080p.mp4

# 3GP with H.263 QCIF and mono AAC at 8 kHz (Debian's ffmpeg has no AMR encoder).
$FF -f lavfi -i testsrc=s=176x144:r=15:d=1 -f lavfi -i sine=r=8000:d=1 \
    -c:v h263 -b:v 64k -c:a aac -ac 1 -b:a 12k $BX h263_aac.3gp

# Fragmented MP4 (empty moov, one fragment per key frame, a key frame a second).
$FF -f lavfi -i testsrc=s=160x120:r=25:d=3 -c:v libx264 -g 25 -crf 45 -pix_fmt yuv420p \
    -movflags frag_keyframe+empty_moov $BX fragmented.mp4

# QuickTime, H.264 + AAC.
$FF -f lavfi -i testsrc=s=160x120:r=25:d=1 -f lavfi -i sine=r=48000:d=1 \
    -c:v libx264 -crf 45 -pix_fmt yuv420p -c:a aac -b:a 64k -f mov $BX quicktime.mov



# FLAC ("fLaC"/"dfLa") at 96 kHz, 24-bit: a rate the sample entry's 16.16
# field cannot hold; Opus ("Opus"/"dOps") in six channels.
$FF -f lavfi -i sine=r=96000:d=0.3 -c:a flac -sample_fmt s32 -strict -2 $BX ff_flac_96k24.mp4
$FF -f lavfi -i sine=r=48000:d=0.3 -ac 6 -c:a libopus -b:a 48k -mapping_family 1 $BX \
    ff_opus_6ch.mp4
# Album artist (aART) and compilation (cpil): AtomicParsley and ffmpeg.
TMPA=$(mktemp -d)
$FF -f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.5 -c:a aac -b:a 16k "$TMPA/a.m4a"
AtomicParsley "$TMPA/a.m4a" --artist "Track Artist" --albumArtist "Album Artist" \
    --compilation true -o album_atomicparsley.m4a >/dev/null
$FF -f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.5 -c:a aac -b:a 16k \
    -metadata artist="Track Artist" -metadata album_artist="Album Artist" -metadata compilation=1 \
    album_ffmpeg.m4a
rm -rf "$TMPA"
