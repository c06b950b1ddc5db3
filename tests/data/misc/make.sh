#!/bin/sh
# Makes the sniffer fixtures: a tiny static ELF program, a ZIP archive made by
# zip(1), a minimal PE image written byte by byte, and an INI side file.
# Needs gcc, binutils and zip.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cat >"$tmp/tiny.c" <<'C'
void _start(void) { for (;;) {} }
C
gcc -Os -nostdlib -static -o "$tmp/tiny" "$tmp/tiny.c"
strip -s "$tmp/tiny"
cp "$tmp/tiny" tiny.elf

printf 'A small archive for the sniffer tests.\n' >"$tmp/readme.txt"
(cd "$tmp" && zip -q -X archive.zip readme.txt)
cp "$tmp/archive.zip" archive.zip

# DOS header: "MZ", zeros, the PE offset (0x40) at 60; then "PE\0\0", a COFF
# header for i386 with no sections, and nothing else.
{
    printf 'MZ'
    head -c 58 /dev/zero
    printf '\100\000\000\000'
    printf 'PE\000\000'
    printf '\114\001\000\000'
    head -c 16 /dev/zero
} >minimal.exe

printf '; side file of holiday.mp4\r\n[metadata]\r\nti = Holiday\r\ndu=120\r\nfs=123456789012\r\nzz=1\r\n' >side.ini
