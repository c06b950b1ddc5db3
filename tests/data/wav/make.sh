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
