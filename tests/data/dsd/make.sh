#!/bin/sh
# DSD fixtures. Debian packages no DSF or DSDIFF writer, so the chunks are
# laid out here (the sound is silence: the 0x69 idle pattern) and mutagen
# writes the ID3v2 tags (the DSF metadata block, a DSDIFF "ID3 " chunk);
# ffprobe reads them as the tests expect. Run from this folder (Debian:
# python3-mutagen, ffmpeg for the cover).
set -e
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ffmpeg -v error -y -f lavfi -i "testsrc=size=16x16:rate=1" -frames:v 1 -q:v 8 "$tmp/cover.jpg"

/usr/bin/python3 - "$tmp/cover.jpg" <<'PY'
import struct, sys
from mutagen.dsf import DSF
from mutagen.dsdiff import DSDIFF
from mutagen.id3 import TIT2, TPE1, TALB, TRCK, APIC

def dsf(path, rate, channels, blocks):
    data = b"\x69" * (4096 * channels * blocks)
    samples = 4096 * 8 * blocks
    fmt = b"fmt " + struct.pack("<QIIIIIIQII", 52, 1, 0, 2 if channels == 2 else 1, channels, rate,
                                1, samples, 4096, 0)
    body = fmt + b"data" + struct.pack("<Q", 12 + len(data)) + data
    open(path, "wb").write(b"DSD " + struct.pack("<QQQ", 28, 28 + len(body), 0) + body)

def chunk(cid, payload):
    return cid + struct.pack(">Q", len(payload)) + payload + (b"\0" if len(payload) & 1 else b"")

def dff(path, rate, channels, sound, compression=b"DSD ", extra=b""):
    ids = b"SLFTSRGT" if channels == 2 else b"C   "
    name = b"not compressed" if compression == b"DSD " else b"DST Encoded"
    prop = b"SND " + chunk(b"FS  ", struct.pack(">I", rate)) + \
        chunk(b"CHNL", struct.pack(">H", channels) + ids) + \
        chunk(b"CMPR", compression + bytes([len(name)]) + name + (b"" if len(name) & 1 else b"\0"))
    body = b"DSD " + chunk(b"FVER", struct.pack(">I", 0x01050000)) + chunk(b"PROP", prop) + sound + extra
    open(path, "wb").write(b"FRM8" + struct.pack(">Q", len(body)) + body)

def text(cid, value):
    return chunk(cid, struct.pack(">I", len(value)) + value)

def tag(f, title):
    f.add_tags()
    f.tags.add(TIT2(encoding=3, text=title))
    f.tags.add(TPE1(encoding=3, text="Dsd Artist"))
    f.tags.add(TALB(encoding=3, text="Dsd Album"))
    f.tags.add(TRCK(encoding=3, text="3"))
    f.tags.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=open(sys.argv[1], "rb").read()))
    f.save()

# DSF: DSD64 stereo, 2 blocks of 4096 bytes a channel (65536 samples,
# 23.2 ms), tagged; DSD128 mono, 3 blocks (98304 samples, 17.4 ms).
dsf("dsf64_tags.dsf", 2822400, 2, 2)
tag(DSF("dsf64_tags.dsf"), "Dsf Title")
dsf("dsf128_mono.dsf", 5644800, 1, 3)

# DSDIFF: DSD64 stereo, 8192 bytes of sound (32768 samples a channel,
# 11.6 ms), edited master title and artist, then an ID3 chunk (mutagen);
# DST-compressed DSD64 stereo with 3 frames at 75 a second (40 ms).
dff("dff64_tags.dff", 2822400, 2, chunk(b"DSD ", b"\x69" * 8192),
    extra=chunk(b"DIIN", text(b"DITI", b"Diin Title") + text(b"DIAR", b"Diin Artist")))
tag(DSDIFF("dff64_tags.dff"), "Id3 Dff Title")
frames = b"".join(chunk(b"DSTF", bytes(40)) for _ in range(3))
dff("dst64.dff", 2822400, 2, chunk(b"DST ", chunk(b"FRTE", struct.pack(">IH", 3, 75)) + frames),
    compression=b"DST ")
PY
cp "$tmp/cover.jpg" dsf64_tags.dsf.cover.jpg
cp "$tmp/cover.jpg" dff64_tags.dff.cover.jpg
