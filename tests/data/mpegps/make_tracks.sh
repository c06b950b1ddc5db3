#!/bin/sh
# Makes a DVD program stream with two sub-picture streams (0x20 and 0x21):
# dvdauthor's spumux renders a SubRip file into ff_dvd_mpeg2_ac3_pal.vob
# (made by make.sh). Needs dvdauthor and the DejaVu fonts.
set -e
cd "$(dirname "$0")"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
mkdir -p "$HOME/.spumux"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$HOME/.spumux/"
printf '1\n00:00:00,100 --> 00:00:00,900\nHello\n' > "$T/s.srt"
cat > "$T/spu.xml" <<XML
<subpictures><stream><textsub filename="$T/s.srt" characterset="UTF-8" fontsize="20.0"
 font="DejaVuSans.ttf" horizontal-alignment="center" vertical-alignment="bottom"
 movie-width="720" movie-height="576" movie-fps="25"/></stream></subpictures>
XML
VIDEO_FORMAT=PAL spumux -P -s0 "$T/spu.xml" < ff_dvd_mpeg2_ac3_pal.vob > "$T/one.vob" 2>/dev/null
VIDEO_FORMAT=PAL spumux -P -s1 "$T/spu.xml" < "$T/one.vob" > spumux_two_subpictures.vob 2>/dev/null
