#!/bin/sh
# Makes the WAV fixtures. Needs sox and python3.
set -e
cd "$(dirname "$0")"
sox -n -r 44100 -c 2 -b 16 pcm16_stereo_44100.wav synth 0.3 sine 440 vol 0.3
sox -n -r 16000 -c 1 -b 16 pcm16_mono_16000.wav synth 1.5 sine 440 vol 0.3
sox -n -r 48000 -c 2 -b 24 pcm24_stereo_48000.wav synth 0.2 sine 440 vol 0.3
# A LIST/INFO chunk of odd size (with its pad byte) before "fmt ", as some
# taggers write it.
sox -n -r 8000 -c 1 -b 16 plain_8000.wav synth 2.2 sine 440 vol 0.3
python3 - <<'PY'
import struct
data = open("plain_8000.wav", "rb").read()
info = b"INFO" + b"INAM" + struct.pack("<I", 5) + b"Song\0" + b"\0"
chunk = b"LIST" + struct.pack("<I", len(info) - 1) + info
body = data[12:]
out = b"RIFF" + struct.pack("<I", 4 + len(chunk) + len(body)) + b"WAVE" + chunk + body
open("list_before_fmt.wav", "wb").write(out)
PY
rm plain_8000.wav

# Writers other than sox, for the "fact", "data", INFO and RF64 paths. Needs
# ffmpeg and GStreamer's tools (gstreamer1.0-tools, -plugins-base, -good).
ffmpeg -v error -y -f lavfi -i "sine=f=440:d=3.05:r=8000" -c:a adpcm_ima_wav ffmpeg_ima_adpcm.wav
ffmpeg -v error -y -f lavfi -i "sine=f=440:d=0.5:r=8000" -c:a pcm_mulaw ffmpeg_mulaw.wav
ffmpeg -v error -y -f lavfi -i "sine=f=440:d=0.1:r=8000" -ac 4 -c:a pcm_s16le ffmpeg_extensible_4ch.wav
ffmpeg -v error -y -f lavfi -i "sine=f=440:d=0.5:r=8000" -c:a pcm_s16le -rf64 always ffmpeg_rf64.wav
ffmpeg -v error -y -f lavfi -i "sine=f=440:d=0.5:r=8000" -c:a pcm_s16le -metadata title="Tone" \
    -metadata artist="Someone" -metadata album="Tests" -metadata genre="Noise" -metadata date="2024" \
    -metadata track="7" ffmpeg_info.wav
sox -n -r 8000 -c 1 -e ima-adpcm sox_ima_adpcm.wav synth 1.5 sine 440 vol 0.3
sox -n -r 8000 -c 1 -e a-law sox_alaw.wav synth 0.5 sine 440 vol 0.3
# GStreamer's wavenc writes its LIST INFO chunk after "data".
gst-launch-1.0 -q audiotestsrc num-buffers=4 samplesperbuffer=1000 \
    ! audio/x-raw,rate=8000,channels=1,format=S16LE \
    ! taginject tags="title=Tone,artist=Gst,album=Alb,genre=Test" ! wavenc \
    ! filesink location=gst_info_after_data.wav
