#!/bin/sh
# Makes a DTS-HD container around real DTS core frames: ffmpeg's DTS encoder
# writes 1 s of a 440 Hz tone at 48 kHz stereo, 320 kbit/s; the chunks around
# the frames (header, core description, audio presentation header, stream
# data) are written here, with the frame count ffprobe reports.
# Needs ffmpeg, ffprobe and python3.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1" -ac 2 \
    -c:a dts -strict -2 -b:a 320k "$tmp/core.dts"
frames=$(ffprobe -v error -count_frames -select_streams a:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$tmp/core.dts")
python3 - "$tmp/core.dts" "$frames" core_48k_stereo.dtshd <<'PY'
import struct, sys
frames = open(sys.argv[1], "rb").read()
count = int(sys.argv[2])
def chunk(ident, payload):
    return ident + struct.pack(">Q", len(payload)) + payload
# Header: version, clock code, time stamp, frame rate code, metadata (core
# substream present), one presentation, no extension substream.
hdr = struct.pack(">IBIBHBB", 0, 0, 0, 0, 0x0008, 1, 0) + b"\0\0"
core = (48000).to_bytes(3, "big") + struct.pack(">HHI", 320, 0x0002, 1) + b"\0"
core += b"\0" * (-len(core) % 4)
aupr = bytes([0]) + struct.pack(">H", 0) + (48000).to_bytes(3, "big") + struct.pack(">IH", count, 512)
aupr += b"\0" * 5 + struct.pack(">HH", 0x0002, 0) + b"\0" * 3
data = frames + b"\0" * (-len(frames) % 4)
out = chunk(b"DTSHDHDR", hdr) + chunk(b"CORESSMD", core) + chunk(b"AUPR-HDR", aupr) + chunk(b"STRMDATA", data)
open(sys.argv[3], "wb").write(out)
PY
