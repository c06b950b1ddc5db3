#!/bin/sh
# Makes the ASF fixtures (WMA and WMV) with ffmpeg and GStreamer's asfmux.
# Short clips at small sizes keep each file a few kilobytes; every clip is
# under 16 KiB except the two video files.
set -e
cd "$(dirname "$0")"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
FF="ffmpeg -hide_banner -loglevel error -y -bitexact"
A22="-f lavfi -i sine=frequency=440:sample_rate=22050:duration=2.5"
A44="-f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.5"
V="-f lavfi -i testsrc=size=160x120:rate=15:duration=0.5"

# ffmpeg's muxer writes no extended stream properties: the audio rate comes
# from the wave format's average bytes per second.
$FF $A22 -ac 1 -c:a wmav1 -b:a 32k -metadata title="Test Title" -metadata artist="Test Artist" \
    -metadata album="Test Album" -metadata genre="Test Genre" -metadata track=4 -metadata date=2012 ffmpeg_wmav1_22k_mono.wma
$FF $A44 -ac 2 -c:a wmav2 -b:a 128k -metadata title="Test Title" -metadata artist="Test Artist" \
    -metadata album="Test Album" -metadata genre="Test Genre" -metadata track=4 -metadata date=2012 ffmpeg_wmav2_44k_stereo.wma
# ffmpeg muxes an attached picture as a second (MJPG video) stream, not as
# WM/Picture.
$FF -f lavfi -i color=c=red:size=16x16 -frames:v 1 "$T/cover.jpg"
cp "$T/cover.jpg" cover.jpg
$FF $A44 -i "$T/cover.jpg" -map 0 -map 1 -c:a wmav2 -b:a 64k -c:v copy \
    -disposition:v attached_pic -metadata title="With Cover" ffmpeg_attached_pic.wma
# Video: WMV1 and WMV2 with WMA2 audio.
$FF $V $A44 -c:v wmv1 -b:v 100k -c:a wmav2 -b:a 64k -metadata title="Video One" ffmpeg_wmv1_wmav2.wmv
$FF $V $A44 -c:v wmv2 -b:v 100k -c:a wmav2 -b:a 64k ffmpeg_wmv2_wmav2.wmv

# GStreamer's asfmux writes extended stream properties with the data rates.
gst-launch-1.0 -q audiotestsrc num-buffers=10 ! audio/x-raw,rate=44100,channels=2 ! \
    audioconvert ! avenc_wmav2 bitrate=64000 ! asfmux ! filesink location=gst_wmav2.wma
gst-launch-1.0 -q videotestsrc num-buffers=8 ! video/x-raw,width=160,height=120,framerate=15/1 ! \
    videoconvert ! avenc_wmv2 bitrate=100000 ! asfmux name=m ! filesink location=gst_wmv2_wmav2.wmv \
    audiotestsrc num-buffers=8 ! audioconvert ! avenc_wmav2 bitrate=64000 ! m.

# Tags rewritten with mutagen (python3-mutagen): a front cover as WM/Picture,
# a back cover after it, the album artist, disc and a 0-based WM/Track DWORD.
cp ffmpeg_wmav2_44k_stereo.wma mutagen_cover.wma
/usr/bin/python3 - mutagen_cover.wma cover.jpg <<'PY'
import struct, sys
from mutagen.asf import ASF, ASFByteArrayAttribute, ASFDWordAttribute
def picture(kind, mime, description, data):
    text = lambda s: s.encode("utf-16-le") + b"\0\0"
    return ASFByteArrayAttribute(struct.pack("<BI", kind, len(data)) + text(mime) +
                                 text(description) + data)
cover = open(sys.argv[2], "rb").read()
f = ASF(sys.argv[1])
f.tags.clear()
f["Title"] = ["Mutagen Title"]
f["WM/AlbumArtist"] = ["Album Artist"]
f["WM/AlbumTitle"] = ["Mutagen Album"]
f["WM/PartOfSet"] = ["2/3"]
f["WM/Track"] = [ASFDWordAttribute(6)]
f["WM/Year"] = ["2019"]
f["WM/Picture"] = [picture(3, "image/jpeg", "Front", cover), picture(4, "image/png", "", b"back")]
f.save()
PY

# WM/AlbumArtist by ffmpeg; WM/IsCompilation (a BOOL) added by mutagen.
$FF -f lavfi -i sine=frequency=440:sample_rate=22050:duration=0.5 -c:a wmav2 -b:a 32k \
    -metadata artist="Track Artist" -metadata album_artist="Album Artist" album_ffmpeg.wma
cp album_ffmpeg.wma album_mutagen.wma
/usr/bin/python3 -c "
from mutagen.asf import ASF, ASFBoolAttribute
f = ASF('album_mutagen.wma')
f['WM/AlbumArtist'] = ['Mutagen Album Artist']
f['WM/IsCompilation'] = [ASFBoolAttribute(True)]
f.save()"
