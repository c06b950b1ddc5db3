#!/bin/sh
# Makes the Ogg fixtures (Debian: vorbis-tools, opus-tools, flac, ffmpeg,
# gstreamer1.0-plugins-base/-good, sox, python3). Run from this folder.
set -e
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A small front cover.
ffmpeg -v error -y -f lavfi -i "testsrc=size=32x32:rate=1" -frames:v 1 -q:v 8 cover.jpg

# 2.6 s of a quiet tone, mono 22050 Hz.
sox -n -r 22050 -c 1 -b 16 "$tmp/tone.wav" synth 2.6 sine 440 vol 0.1

# Vorbis by oggenc, tagged, the cover added with vorbiscomment as a
# METADATA_BLOCK_PICTURE (a FLAC picture block in base64).
oggenc -Q -q 0 -t "Oggenc Title" -a "First Artist" -a "Second Artist" -l "Oggenc Album" \
    -G "Ambient" -d "2012-05-01T10:00:00" -N "7/12" -c "DISCNUMBER=2" -o "$tmp/v.ogg" "$tmp/tone.wav"
python3 - cover.jpg > "$tmp/picture.txt" <<'PY'
import base64, struct, sys
data = open(sys.argv[1], 'rb').read()
mime = b'image/jpeg'
desc = b'Front'
block = struct.pack('>II', 3, len(mime)) + mime + struct.pack('>I', len(desc)) + desc
block += struct.pack('>IIIII', 32, 32, 24, 0, len(data)) + data
print('METADATA_BLOCK_PICTURE=' + base64.b64encode(block).decode())
PY
vorbiscomment -l "$tmp/v.ogg" > "$tmp/tags.txt"
cat "$tmp/picture.txt" >> "$tmp/tags.txt"
vorbiscomment -w -c "$tmp/tags.txt" "$tmp/v.ogg" vorbis_oggenc.ogg

# Vorbis by ffmpeg and by sox, by GStreamer (vorbisenc, oggmux).
ffmpeg -v error -y -i "$tmp/tone.wav" -c:a libvorbis -q:a 0 -metadata title="Ffmpeg Title" \
    -metadata genre="Jazz" -metadata date="1999" vorbis_ffmpeg.ogg
sox "$tmp/tone.wav" -C 0 vorbis_sox.ogg
gst-launch-1.0 -q audiotestsrc num-buffers=60 samplesperbuffer=1024 volume=0.1 \
    ! audio/x-raw,rate=22050,channels=1 ! audioconvert ! vorbisenc quality=0 ! oggmux \
    ! filesink location=vorbis_gst.ogg

# Opus by opusenc with a cover, by ffmpeg and by GStreamer.
opusenc --quiet --bitrate 16 --title "Opusenc Title" --artist "Opus Artist" --album "Opus Album" \
    --genre "Rock" --date "2020-02-29" --comment "TRACKNUMBER=3" --picture cover.jpg \
    "$tmp/tone.wav" opus_opusenc.opus
ffmpeg -v error -y -i "$tmp/tone.wav" -c:a libopus -b:a 16k -metadata title="Ffmpeg Opus" \
    opus_ffmpeg.opus
gst-launch-1.0 -q audiotestsrc num-buffers=60 samplesperbuffer=960 volume=0.1 \
    ! audio/x-raw,rate=48000,channels=1 ! audioconvert ! opusenc bitrate=16000 ! oggmux \
    ! filesink location=opus_gst.opus

# FLAC in Ogg by flac and by ffmpeg.
flac --silent --ogg -f -o flac_flac.oga "$tmp/tone.wav"
ffmpeg -v error -y -i "$tmp/tone.wav" -c:a flac -f ogg flac_ffmpeg.oga

# Theora and Vorbis by ffmpeg and by GStreamer; Theora alone by ffmpeg.
ffmpeg -v error -y -f lavfi -i "testsrc=size=64x48:rate=10" -i "$tmp/tone.wav" -t 2.6 \
    -c:v libtheora -q:v 1 -c:a libvorbis -q:a 0 -shortest theora_vorbis_ffmpeg.ogv
gst-launch-1.0 -q oggmux name=mux ! filesink location=theora_vorbis_gst.ogv \
    videotestsrc num-buffers=26 ! video/x-raw,width=64,height=48,framerate=10/1 \
    ! theoraenc quality=1 ! mux. \
    audiotestsrc num-buffers=60 samplesperbuffer=1024 volume=0.1 \
    ! audio/x-raw,rate=22050,channels=1 ! audioconvert ! vorbisenc quality=0 ! mux.
ffmpeg -v error -y -f lavfi -i "testsrc=size=64x48:rate=10" -t 3.3 -c:v libtheora -q:v 1 \
    theora_ffmpeg.ogv

# Speex: speexenc narrowband with comments and wideband VBR; ffmpeg's
# libspeex ultra-wideband.
sox -D -n -r 8000 -c 1 -b 16 "$tmp/nb.wav" synth 1.2 sine 300 vol 0.1
sox -D -n -r 16000 -c 1 -b 16 "$tmp/wb.wav" synth 0.8 sine 300 vol 0.1
speexenc --quiet --title "Spx Title" --author "Spx Author" --comment "ALBUM=Spx Album" \
    "$tmp/nb.wav" speex_nb_speexenc.spx
speexenc --quiet --vbr "$tmp/wb.wav" speex_wb_vbr_speexenc.spx
ffmpeg -v error -y -f lavfi -i "sine=frequency=300:sample_rate=32000:duration=0.6" \
    -c:a libspeex -metadata title="Ff Spx" speex_uwb_ffmpeg.spx
# Chained files: links of their own serial one after the other. Vorbis by
# oggenc (2 s at 22050 Hz, then 4 s at 8000 Hz) and Opus by opusenc (1 s, 2 s).
sox -n -r 22050 -c 1 -b 16 "$tmp/a.wav" synth 2 sine 440 vol 0.1
sox -n -r 8000 -c 1 -b 16 "$tmp/b.wav" synth 4 sine 660 vol 0.1
oggenc -Q -q 0 -o "$tmp/a.ogg" "$tmp/a.wav"
oggenc -Q -q 0 -o "$tmp/b.ogg" "$tmp/b.wav"
cat "$tmp/a.ogg" "$tmp/b.ogg" > chained_oggenc.ogg
sox -n -r 48000 -c 1 -b 16 "$tmp/c.wav" synth 1 sine 440 vol 0.1
sox -n -r 48000 -c 1 -b 16 "$tmp/d.wav" synth 2 sine 660 vol 0.1
opusenc --quiet --bitrate 8 "$tmp/c.wav" "$tmp/c.opus"
opusenc --quiet --bitrate 8 "$tmp/d.wav" "$tmp/d.opus"
cat "$tmp/c.opus" "$tmp/d.opus" > chained_opusenc.opus

# Album artist and compilation comments by vorbiscomment.
sox -n -r 8000 -c 1 -b 16 "$tmp/album.wav" synth 0.5 sine 440 vol 0.1
oggenc -Q -q 0 -o album_vorbiscomment.ogg "$tmp/album.wav"
vorbiscomment -w -t "ARTIST=Track Artist" -t "ALBUMARTIST=Album Artist" -t "COMPILATION=1" \
    album_vorbiscomment.ogg

# A cover whose base64 text (81 KB) runs over two pages: random noise keeps
# the JPEG from compressing; vorbiscomment adds it to a Vorbis file; its
# sidecar comes from ../make-covers.sh. (opusenc --picture writes the same
# layout; one such file keeps the truncation test quick.)
convert -size 190x190 xc: +noise Random -quality 90 "$tmp/noise.jpg"
sox -n -r 8000 -c 1 -b 16 "$tmp/short.wav" synth 0.5 sine 440 vol 0.1
oggenc -Q -q 0 -o big_cover_vorbiscomment.ogg "$tmp/short.wav"
python3 - "$tmp/noise.jpg" > "$tmp/big.txt" <<'PY'
import base64, struct, sys
data = open(sys.argv[1], 'rb').read()
mime = b'image/jpeg'
block = struct.pack('>II', 3, len(mime)) + mime + struct.pack('>I', 0)
block += struct.pack('>IIIII', 190, 190, 24, 0, len(data)) + data
print('METADATA_BLOCK_PICTURE=' + base64.b64encode(block).decode())
PY
echo "ARTIST=After The Cover" >> "$tmp/big.txt"
vorbiscomment -w -c "$tmp/big.txt" big_cover_vorbiscomment.ogg
