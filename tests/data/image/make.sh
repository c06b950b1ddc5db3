#!/bin/sh
# Makes the picture fixtures of tests/image with ImageMagick and exiftool.
set -e
cd "$(dirname "$0")"
export MAGICK_TIME=1341943200   # fixed date:create text
S="-define png:exclude-chunks=date,time"

# 320x240 baseline JPEG with an EXIF artist, date of capture and a JPEG thumbnail.
convert -size 320x240 gradient:red-blue -quality 80 -strip exif.jpg
convert -size 160x120 gradient:red-blue -quality 60 -strip thumb.jpg
exiftool -q -overwrite_original -Artist="Jane Doe" -DateTimeOriginal="2012:07:14 18:03:55" \
    "-ThumbnailImage<=thumb.jpg" exif.jpg
rm thumb.jpg
# 800x600 progressive JPEG, no EXIF.
convert -size 800x600 plasma:fractal -seed 1 -interlace JPEG -quality 50 -strip progressive.jpg
# Palette PNG and RGBA PNG with Latin-1 tEXt title and author.
convert -size 64x48 gradient:red-blue -colors 16 -type Palette $S -strip PNG8:palette.png
convert -size 64x48 gradient:red-none $S -strip PNG32:rgba.png
exiftool -q -overwrite_original -PNG:Title="Caf$(printf '\351')" -PNG:Author="Jane Doe" \
    -charset Latin rgba.png
# GIF 89a, 24-bit BMP (40-byte header, top-down), TIFF in both byte orders.
convert -size 100x50 gradient:red-blue -colors 8 -strip image.gif
convert -size 30x20 gradient:red-blue -strip -define bmp:format=bmp3 BMP3:image.bmp
convert -size 60x45 gradient:red-blue -depth 8 -strip -compress none -define tiff:endian=msb big.tif
convert -size 60x45 gradient:red-blue -depth 8 -strip -compress none -define tiff:endian=lsb little.tif

# Orientation: exiftool on a JPEG with a thumbnail (6, rotate 90) and on one
# mirrored (5), on a TIFF (8, rotate 270); ImageMagick's own TIFF writer (3).
cp exif.jpg orient6.jpg
exiftool -q -overwrite_original -Orientation#=6 orient6.jpg
cp exif.jpg mirror5.jpg
exiftool -q -overwrite_original -Orientation#=5 mirror5.jpg
cp little.tif orient8.tif
exiftool -q -overwrite_original -Orientation#=8 orient8.tif
convert -size 40x30 gradient:red-blue -depth 8 -strip -compress none -orient BottomRight im_orient3.tif
# BigTIFF: tiffcp (big-endian) and ImageMagick's TIFF64 (little-endian, orientation 6).
tiffcp -8 -B big.tif bigtiff_mm.tif
convert -size 50x40 gradient:red-blue -depth 8 -strip -compress none -orient RightTop TIFF64:bigtiff_im.tif

# WebP: cwebp lossy (simple VP8), lossless with alpha (VP8L), lossy with alpha
# (VP8X + ALPH); ImageMagick lossy, and from the JPEG above with its EXIF
# block (orientation 6, date, artist); exiftool adding EXIF to a cwebp file;
# animations from ffmpeg and img2webp.
T=$(mktemp -d)
convert -size 96x64 gradient:red-blue "$T/src.png"
convert -size 48x32 gradient:red-none PNG32:"$T/alpha.png"
cwebp -quiet -q 70 "$T/src.png" -o cwebp_lossy.webp
cwebp -quiet -lossless "$T/alpha.png" -o cwebp_lossless_alpha.webp
cwebp -quiet -q 60 "$T/alpha.png" -o cwebp_lossy_alpha.webp
convert "$T/src.png" -quality 75 im_lossy.webp
convert orient6.jpg -resize 80x60 -quality 60 im_exif.webp
cp cwebp_lossy.webp exiftool_exif.webp
exiftool -q -overwrite_original -Orientation#=8 -DateTimeOriginal="2012:07:14 18:03:55" exiftool_exif.webp
ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=5 -frames:v 3 -loop 0 ff_anim.webp
convert -size 32x24 xc:red "$T/f1.png"
convert -size 32x24 xc:blue "$T/f2.png"
img2webp -q 50 -d 200 "$T/f1.png" "$T/f2.png" -o img2webp_anim.webp >/dev/null 2>&1
rm -rf "$T"

# ImageMagick writes its dates after the image data: 330x340 of noise stored
# without compression, so that ten 32 KiB IDAT chunks stand before them.
convert -size 330x340 xc: -seed 1 +noise Random -depth 8 -define png:compression-level=0 \
    -define png:exclude-chunks=time -set date:create "2012-07-14T18:03:55+00:00" \
    -set date:modify "2012-07-14T18:03:55+00:00" PNG24:im_dates_after_idat.png

# HEIF: heif-enc (10-bit from a 16-bit PNG; from the orientation-6 JPEG with
# its EXIF block and a 32-pixel thumbnail), ImageMagick HEIC and AVIF,
# avifenc (8-bit 4:2:0; 10-bit with irot 1 and the JPEG's EXIF block;
# mirrored), ffmpeg AVIF.
T=$(mktemp -d)
convert -size 96x64 gradient:red-blue "$T/src.png"
exiftool -b -exif orient6.jpg >"$T/exif.bin"
heif-enc -q 50 "$T/src.png" -o heifenc_10bit.heic >/dev/null
heif-enc -q 50 -t 32 orient6.jpg -o heifenc_exif_thumb.heic >/dev/null
convert orient6.jpg -resize 64x48 im.heic
convert "$T/src.png" -depth 8 -quality 50 im.avif
avifenc -s 10 --min 30 --max 40 -y 420 -d 8 "$T/src.png" avifenc_420.avif >/dev/null
avifenc -s 10 --min 30 --max 40 -y 420 -d 10 --irot 1 --exif "$T/exif.bin" "$T/src.png" \
    avifenc_irot_exif.avif >/dev/null
avifenc -s 10 --min 30 --max 40 -y 420 -d 8 --imir 1 "$T/src.png" avifenc_imir.avif >/dev/null
ffmpeg -v error -y -i "$T/src.png" -frames:v 1 -c:v libaom-av1 -still-picture 1 -cpu-used 8 ff.avif
rm -rf "$T"
