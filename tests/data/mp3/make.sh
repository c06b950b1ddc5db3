#!/bin/sh
# Makes the MP3 fixtures of the parser tests with Debian's lame, sox, ffmpeg
# and imagemagick. Run from this directory; the outputs are committed.
set -e
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

convert -size 8x8 xc:red -strip "$tmp/cover.jpg"
convert -size 8x8 xc:blue -strip "$tmp/cover.png"
sox -n -r 44100 -c 2 "$tmp/tone.wav" synth 2 sine 440
sox -n -r 44100 -c 1 "$tmp/noise.wav" synth 12 pinknoise tremolo 3 80
sox -n -r 22050 -c 1 "$tmp/tone22.wav" synth 2 sine 440
sox -n -r 8000 -c 1 "$tmp/tone8.wav" synth 2 sine 440

# ID3v2.3 tag written by LAME itself, cover last, no padding.
lame --silent -b 64 --id3v2-only --tt "Lame Title" --ta "Lame Artist" --tl "Lame Album" \
    --ty 2001 --tn 3/12 --tg Rock --ti "$tmp/cover.jpg" "$tmp/tone.wav" v23_apic.mp3

# ID3v2.4 tag with TDRC, a PNG cover and a disc number.
ffmpeg -v error -y -i "$tmp/tone.wav" -i "$tmp/cover.png" -map 0 -map 1 -c:a libmp3lame -b:a 64k \
    -c:v copy -disposition:v attached_pic -id3v2_version 4 -write_xing 0 \
    -metadata title="FF Title" -metadata artist="FF Artist" -metadata album="FF Album" \
    -metadata date=2009 -metadata track=5/12 -metadata disc=1/2 -metadata genre="(13)" \
    -metadata:s:v comment="Cover (front)" v24_tdrc.mp3

# ID3v1 block only.
lame --silent -b 64 --id3v1-only --tt "V1 Title" --ta "V1 Artist" --tl "V1 Album" --tg Jazz \
    "$tmp/tone.wav" v1_only.mp3

# LAME VBR with a Xing header, long enough for more than 256 frames.
lame --silent -V 6 "$tmp/noise.wav" vbr_xing.mp3

# MPEG-2 (22050 Hz) and MPEG-2.5 (8000 Hz) constant rates.
lame --silent -b 32 "$tmp/tone22.wav" mpeg2_22050.mp3
lame --silent -b 16 "$tmp/tone8.wav" mpeg25_8000.mp3

# 8 kbit/s MPEG-2.5 at 8 kHz through ffmpeg: its Info frame does not fit in a
# 72-byte frame, so it is written at 24 kbit/s before 46 frames of 8 kbit/s.
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=3.1" -ac 1 \
    -c:a libmp3lame -b:a 8k mpeg25_8k_info.mp3

# APEv2 tags at the end (mutagen): one before an ID3v1 block whose fields
# are cut at 30 characters, with a front cover; one after an ID3v2 tag that
# already gives the title.
sox -n -r 22050 -c 1 "$tmp/short.wav" synth 2 sine 440
lame --silent -b 32 --id3v1-only --tt "Ape Title That Runs Past Thirty Characters" --ta "V1 Artist" \
    "$tmp/short.wav" ape_id3v1.mp3
lame --silent -b 32 --id3v2-only --tt "Id3v2 Title" "$tmp/short.wav" ape_id3v2.mp3
/usr/bin/python3 - "$tmp/cover.jpg" <<'PY'
import sys
from mutagen.apev2 import APEv2, APEValue, BINARY
tag = APEv2()
tag["Title"] = "Ape Title That Runs Past Thirty Characters"
tag["Artist"] = "Ape Artist"
tag["Album"] = "Ape Album"
tag["Genre"] = "Ape Genre"
tag["Year"] = "2004"
tag["Track"] = "6/11"
tag["Cover Art (Front)"] = APEValue(b"cover.jpg\x00" + open(sys.argv[1], "rb").read(), BINARY)
tag.save("ape_id3v1.mp3")
tag = APEv2()
tag["Title"] = "Ape Title"
tag["Artist"] = "Ape Artist"
tag["Disc"] = "2"
tag.save("ape_id3v2.mp3")
PY
cp "$tmp/cover.jpg" ape_id3v1.mp3.cover.jpg
# Album artist (TPE2 beside TPE1) and the compilation flag (TCMP): eyeD3
# writes ID3v2.4, mutagen ID3v2.3.
ffmpeg -v error -y -bitexact -f lavfi -i sine=frequency=440:sample_rate=22050:duration=0.5 \
    -c:a libmp3lame -b:a 32k -id3v2_version 0 -write_xing 0 "$tmp/album.mp3"
cp "$tmp/album.mp3" album_eyed3.mp3
eyeD3 -Q --no-color -a "Track Artist" -b "Album Artist" -A "Album" -t "Song" \
    --text-frame=TCMP:1 album_eyed3.mp3 >/dev/null
cp "$tmp/album.mp3" album_mutagen.mp3
/usr/bin/python3 -c "
from mutagen.id3 import ID3, TPE1, TPE2, TCMP, TIT2
t = ID3()
t.add(TIT2(encoding=1, text='Song'))
t.add(TPE1(encoding=1, text='Track Artist'))
t.add(TPE2(encoding=1, text='Album Artist'))
t.add(TCMP(encoding=1, text='1'))
t.save('album_mutagen.mp3', v2_version=3)"
