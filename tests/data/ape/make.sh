#!/bin/sh
# Monkey's Audio fixtures. Debian packages no Monkey's Audio encoder, so the
# descriptor and header are laid out here (the frames are zeros, not
# decodable audio) and mutagen writes the APEv2 tag; ffprobe reads the
# headers as the tests expect. Run from this folder (Debian: python3-mutagen,
# ffmpeg for the cover).
set -e
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ffmpeg -v error -y -f lavfi -i "testsrc=size=16x16:rate=1" -frames:v 1 -q:v 8 "$tmp/cover.jpg"

/usr/bin/python3 - "$tmp/cover.jpg" <<'PY'
import struct, sys
from mutagen.apev2 import APEv2, APEValue, BINARY

def v399(path, rate, channels, bits, blocks_per_frame, frames, final_blocks):
    seek = struct.pack("<%dI" % frames, *[0] * frames)
    data = bytes(64 * frames)
    descriptor = b"MAC " + struct.pack("<HHIIIIIII", 3990, 0, 52, 24, len(seek), 0, len(data), 0,
                                       0) + bytes(16)
    header = struct.pack("<HHIIIHHI", 2000, 0, blocks_per_frame, final_blocks, frames, bits,
                         channels, rate)
    open(path, "wb").write(descriptor + header + seek + data)

def v397(path, rate, channels, flags, frames, final_blocks):
    header = b"MAC " + struct.pack("<HHHHIIIII", 3970, 3000, flags, channels, rate, 44, 0, frames,
                                   final_blocks)
    open(path, "wb").write(header + bytes(64 * frames))

# 3.99: 44.1 kHz stereo 16-bit, 2 frames of 73728 * 4 blocks and 10000 more:
# (294912 + 10000) / 44100 = 6.914 s; with text tags and a front cover.
v399("v399_tags.ape", 44100, 2, 16, 294912, 2, 10000)
tag = APEv2()
tag["Title"] = "Ape File Title"
tag["Artist"] = "Ape File Artist"
tag["Album"] = "Ape File Album"
tag["Year"] = "2010"
tag["Track"] = "9"
tag["Cover Art (Front)"] = APEValue(b"front.jpg\x00" + open(sys.argv[1], "rb").read(), BINARY)
tag.save("v399_tags.ape")
# 3.99: 96 kHz mono 24-bit, one frame of 48000 blocks: 0.5 s.
v399("v399_24.ape", 96000, 1, 24, 294912, 1, 48000)
# 3.97 (the header without a descriptor): 22.05 kHz stereo, 8-bit flag,
# 3 frames of 73728 * 4 blocks (version >= 3.95) and 1000 more: 26.8 s.
v397("v397_8bit.ape", 22050, 2, 1, 3, 1000)
PY
cp "$tmp/cover.jpg" v399_tags.ape.cover.jpg
