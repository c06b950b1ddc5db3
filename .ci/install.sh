#!/usr/bin/env bash
# Installs the library into a scratch prefix and builds the README's embedding
# example against it, with pkg-config and with CMake's find_package; builds,
# links and runs one small program per installed header, each using what that
# header declares; then holds the shared library's exports to the allow-list
# cmake/qvParsers.exports (x86-64 names): a name exported but not listed, or
# listed but not exported, fails the stage.
#   QV_EXPORTS_UPDATE=1 .ci/install.sh   rewrites the allow-list from the library
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages
qv_install build

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S . -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF \
    -DQV_BUILD_TOOLS=OFF -DQV_WERROR="${QV_WERROR:-OFF}" -DCMAKE_INSTALL_PREFIX="$work/prefix" >/dev/null
cmake --build "$work/build" >/dev/null
cmake --install "$work/build" >/dev/null

# The example as the README gives it.
sed -n '/^## Embedding the library/,/^## /p' README.md | sed -n '/^```cpp$/,/^```$/p' | sed '1d;$d' \
    >"$work/embed.cpp"
[ -s "$work/embed.cpp" ] || { echo "install: no example in the README" >&2; exit 1; }
libdir=$(find "$work/prefix" -name 'qvParsers.pc' -printf '%h\n' | head -n1)
export PKG_CONFIG_PATH="$libdir"
export LD_LIBRARY_PATH
LD_LIBRARY_PATH=$(dirname "$libdir")
# shellcheck disable=SC2046
g++ -std=c++17 -Wall -Wextra -Werror "$work/embed.cpp" -o "$work/embed" $(pkg-config --cflags --libs qvParsers)
"$work/embed" tests/data/wav/pcm16_mono_16000.wav

mkdir -p "$work/cmake"
cp "$work/embed.cpp" "$work/cmake/"
cat >"$work/cmake/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(embed CXX)
set(CMAKE_CXX_STANDARD 17)
find_package(qvParsers REQUIRED)
add_executable(embed embed.cpp)
target_link_libraries(embed PRIVATE qvParsers::qvParsers)
CMAKE
cmake -S "$work/cmake" -B "$work/cmake/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake/build" >/dev/null

# One program per installed header: it includes that header alone and uses
# what it declares, so a declaration the library does not export fails the
# link. Parser headers build their parser; the others say here what they use.
include=$(pkg-config --variable=includedir qvParsers)
installed=$(cd "$include" && find . -name '*.h' | sed 's|^\./||' | sort)
listed=$(sort "$work/build/qvParsers-headers.txt")
if [ "$installed" != "$listed" ]; then
    echo "install: the installed headers are not the list in CMakeLists.txt:" >&2
    diff <(echo "$listed") <(echo "$installed") >&2 || true
    exit 1
fi
use_of() {  # header -> the body of main()
    case $1 in
        platform/util/qvExport.h) echo 'struct QV_EXPORT Shown {}; return sizeof(Shown) == 1 ? 0 : 1;' ;;
        platform/util/qvTypes.h) echo 'return qvuint64_FromString("42", 0) == 42 ? 0 : 1;' ;;
        platform/util/qvMemory.h) echo 'void* p = qvMalloc(8); p = qvRealloc(p, 16); qvFree(p); return 0;' ;;
        platform/util/qvCString.h) echo 'qvCString s("a b"); return s.Find("b") == 2 ? 0 : 1;' ;;
        platform/util/qvBitString.h) echo 'const uint8 b[2] = {0xA5, 0}; qvBitString bits(b, 2); return bits.Get(4) == 10 ? 0 : 1;' ;;
        platform/util/qvDataBuffer.h) echo 'qvDataBuffer buffer(16); return 0;' ;;
        platform/util/qvDateTime.h) echo 'qvDateTime date; return date.ParseISO("2024-05-06") && date.GetDay() == 6 ? 0 : 1;' ;;
        platform/util/qvPathName.h) echo 'qvPathName path("/a/b.wav"); return path.GetExtension() == "wav" ? 0 : 1;' ;;
        platform/util/qvBase64.h) echo 'char* text = qvBase64_Encode((const uint8*)"ab", 2); size_t n = 0; uint8* back = qvBase64_Decode(text, 4, &n); qvFree(text); qvFree(back); return n == 2 ? 0 : 1;' ;;
        platform/util/qvUTF.h) echo 'return qvUTF_ISO88591ToCString("\xe9", 1) == "\xc3\xa9" ? 0 : 1;' ;;
        platform/util/qvConfigFile.h) echo 'qvConfigFile* ini = qvConfigFile_New(0, "/nonexistent.ini", 4096); if (ini) qvConfigFile_Delete(ini); return 0;' ;;
        platform/log/qvLog.h) echo 'qvLog_SetLevel(kqvLogLevel_Warning + 1); return qvLog_IsEnabled(kqvLogLevel_Error) ? 0 : 1;' ;;
        platform/framework/qvFrameworkNames.h) echo 'return sizeof(kqvInfo_FileSize kProperty_Parser_SpecsLevel) > 2 ? 0 : 1;' ;;
        platform/framework/qvMediaInfo.h) echo 'qvMediaInfo info; info.Set("ti", "t"); std::unique_ptr<qvMediaInfo> copy(info.Duplicate()); return copy->GetCString("ti") == "t" ? 0 : 1;' ;;
        platform/framework/qvMediaParserStream.h) echo 'struct Empty : qvMediaParserStream { qvuint64 GetMediaSize() override { return 0; } bool ReadAt(qvuint64, uint32, void*, uint32* n) override { *n = 0; return true; } }; Empty s; char c; return s.Read(1, &c) ? 1 : 0;' ;;
        platform/framework/qvPropertyList.h) echo 'qvPropertyList p; p.SetUInt32("x", 3); return qvPropertyList_Get_uint32(&p, "x") == 3 ? 0 : 1;' ;;
        platform/framework/qvMediaParserManager.h) echo 'qvMediaParserManager m; return m.GetMimeTypesDotIniParser() == nullptr ? 0 : 1;' ;;
        platform/framework/qvMediaParser.h) echo 'struct Mine : qvMediaParser { Mine() : qvMediaParser("Mine", nullptr, false) {} qvMediaInfo* Parse(qvMediaParserStream&) override { return nullptr; } bool AdjustDLNAInfo(qvMediaInfo*) override { return false; } }; Mine m; return m.GetType() == "Mine" ? 0 : 1;' ;;
        platform/framework/qvElementaryStreamParser.h) echo 'qvElementaryStreamInfo info("s", 1); qvUndeterminedEltStreamParser parser(&info, new qvMediaInfo); delete parser.Close(); return 0;' ;;
        platform/framework/PlaylistParser.h) echo 'PlaylistParserFactory factory; return factory.CreateForExtension("m3u", nullptr) == nullptr ? 0 : 1;' ;;
        platform/streams/qvStream.h) echo 'struct Empty : qvStream { qvStreamingStatus DoRead(void*, uint32* n, bool) override { *n = 0; return qvStreamingStatus(); } qvStreamingStatus DoSeek(qvuint64) override { return qvStreamingStatus(); } }; Empty s; char c; uint32 n = 1; s.Read(&c, &n, true); return s.GetReadCount() == 1 ? 0 : 1;' ;;
        platform/streams/qvFileStream.h) echo 'qvFileStream s; return 0;' ;;
        platform/streams/qvMemoryStream.h) echo 'qvMemoryStream s("ab", 2); char c[2]; uint32 n = 2; s.Read(c, &n, true); return n == 2 ? 0 : 1;' ;;
        platform/streams/qvFileMediaStream.h) echo 'qvFileMediaStream s; return s.Open("/nonexistent") ? 1 : 0;' ;;
        platform/streams/qvMemoryMediaStream.h) echo 'qvMemoryMediaStream s("ab", 2); return s.GetMediaSize() == 2 ? 0 : 1;' ;;
        frame/qvNumeric.h) echo 'return qvClampU32(1ull << 40) == 0xFFFFFFFFu ? 0 : 1;' ;;
        frame/qvInfoKeys.h) echo 'return qvInfoKeyName(kqvInfo_Duration) && aMediaInfoList_Uint32[0] && qvInfoAudioID(2, kqvInfo_AudioCodec) ? 0 : 1;' ;;
        frame/qvByteCursor.h) echo 'const uint8 b[4] = {0, 0, 1, 2}; qvByteCursor c(b, 4, 0); uint32 v = 0; return c.BE32(v) && v == 258 ? 0 : 1;' ;;
        frame/qvProbe.h) echo 'qvParserProbe probe = nullptr; return probe == nullptr && kqvProbe_HeadSize > 0 ? 0 : 1;' ;;
        registry/qvParserRegistry.h) echo 'size_t n = 0; qvParserRegistry_Entries(&n); qvPropertyList p; std::unique_ptr<qvMediaParser> wav(qvParserRegistry_Create("WAV", &p)); return n > 0 && wav && qvParserRegistry_TypeForExtension("wav") ? 0 : 1;' ;;
        audio/ac3/AC3Tables.h) echo 'return AC3_SamplingRate[0] == 48000 && AC3_BitRate[0] && AC3_Channels[1] == 1 && *AC3_ChannelPositions[0] && *AC3_Mode[0] && AC3_Surround[1] ? 0 : 1;' ;;
        audio/aiff/AIFFParser.h) echo 'qvPropertyList p; AIFFParser parser(&p); const uint8 r[10] = {0x40, 0x0E, 0xAC, 0x44}; return qvAIFF_ExtendedToRate(r) == 44100 ? 0 : 1;' ;;
        audio/caf/CAFParser.h) echo 'qvPropertyList p; CAFParser parser(&p); return qvCAF_DoubleToRate(0x40E5888000000000ull) == 44100 ? 0 : 1;' ;;
        audio/mpega/MPEGAudioParser.h) echo 'qvPropertyList p; MPEGAudioParser parser(&p); return MPEGAudioParser::GetFrameSize(0xFFFB9064u) == 417 && MPEGAudioParser_Codec_Profile[1] ? 0 : 1;' ;;
        containers/mp4/MP4Parser.h) echo 'qvPropertyList p; std::unique_ptr<MP4Parser> parser(new MP4Parser(&p)); return MP4Parser::GetInitializeCount() == 1 ? 0 : 1;' ;;
        image/TIFFParser.h) echo 'qvPropertyList p; TIFFParser parser(&p); return kTIFF_BIGENDIAN[0] == 77 && kTIFF_LITTLEENDIAN[0] == 73 ? 0 : 1;' ;;
        image/JPEGParser.h) echo 'qvPropertyList p; JPEGParser jpeg(&p); JPSParser jps(&p); MPOParser mpo(&p); return jpeg.GetType() != jps.GetType() ? 0 : 1;' ;;
        misc/qvSubtitle_SideFiles.h) echo 'return qvSubtitle_ListSideFiles("/nonexistent/film.mkv").empty() && qvSubtitle_IsSideFileName("a.srt") ? 0 : 1;' ;;
        mpeg/MPEGBaseParser.h) echo 'return MPEGBaseParser::StartBudget(1000) > 0 ? 0 : 1;' ;;
        mpeg/ps/MPEGPSParser2.h) echo 'qvPropertyList p; std::unique_ptr<MPEGPSParser2> parser(new MPEGPSParser2(&p)); qvMediaInfo info; return MPEGPSParser2::GetMPEGPSVideoType(&info) == MPEG_PS_VIDEO_OTHER && parser->GetType().Length() > 0 ? 0 : 1;' ;;
        mpeg/ts/MPEGTSParser2.h) echo 'qvPropertyList p; std::unique_ptr<MPEGTSParser2> parser(new MPEGTSParser2(&p)); return parser->GetType().Length() > 0 ? 0 : 1;' ;;
        mpeg/dlna/qvMPEGTSDLNA.h) echo 'qvMediaInfo info; qvMPEGTS_SetMpegTSMediaProfile(0, &info); return qvMPEGTS_BuildDLNAInfo(0).Length() > 0 ? 0 : 1;' ;;
        playlist/TextLineParser.h) echo 'qvMemoryStream s("a\n", 2); TextLineParser lines(&s); return 0;' ;;
        playlist/M3UParser.h) echo 'PlaylistParserFactory factory; M3UParser::RegisterTo(&factory); qvMemoryStream s("#EXTM3U\n", 8); std::unique_ptr<PlaylistParser> m3u(M3UParser::Create(&s)); void* tag = nullptr; M3UParser::TagKind kind = M3UParser::ParseTags("#EXT-X-VERSION:3", &tag); M3UParser::FreeTag(kind, tag); return m3u ? 0 : 1;' ;;
        video/avc/qvAVC_SPS.h) echo 'qvMediaInfo info; const uint8 sps[3] = {66, 0, 30}; return qvAVC_IsNALaSPS(0x67) && qvAVC_GetSpsInfo(&info, sps, 3, true) ? 0 : 1;' ;;
        *Parser.h) local class; class=$(basename "$1" .h)
            echo "qvPropertyList p; std::unique_ptr<$class> parser(new $class(&p)); return parser->GetType().Length() > 0 ? 0 : 1;" ;;
        *) return 1 ;;
    esac
}
mkdir -p "$work/headers"
for header in $installed; do
    body=$(use_of "$header") || { echo "install: no use given for $header" >&2; exit 1; }
    name=$(echo "$header" | tr '/.' '__')
    extra=
    case $header in  # what the use needs besides the header
        playlist/*) extra='#include "platform/streams/qvMemoryStream.h"' ;;
        platform/util/qvBase64.h) extra='#include "platform/util/qvMemory.h"' ;;
    esac
    printf '#include "%s"\n%s\n#include <memory>\nint main() {\n    %s\n}\n' "$header" "$extra" "$body" \
        >"$work/headers/$name.cpp"
done
# shellcheck disable=SC2016
printf '%s\n' "$work"/headers/*.cpp | xargs -P "$(nproc)" -I{} sh -c \
    'g++ -std=c++17 -Wall -Wextra -Werror "$1" -o "${1%.cpp}" $(pkg-config --cflags --libs qvParsers) ||
         { echo "install: ${1##*/} does not build against the installed package" >&2; exit 1; }' sh {} ||
    exit 1
for program in "$work"/headers/*.cpp; do
    "${program%.cpp}" || { echo "install: ${program##*/} gives $?" >&2; exit 1; }
done
# Every inline function of every installed header, emitted and linked: what
# they call must be exported too.
{ echo "$installed" | sed 's/.*/#include "&"/'; echo 'int main() { return 0; }'; } >"$work/inline.cpp"
# shellcheck disable=SC2046
g++ -std=c++17 -fkeep-inline-functions "$work/inline.cpp" -o "$work/inline" \
    $(pkg-config --cflags --libs qvParsers) ||
    { echo "install: an inline function of an installed header does not link" >&2; exit 1; }
echo "install: $(echo "$installed" | wc -l) headers, each built, linked and run on its own;" \
    "their inline functions link"

# Exported symbols: exactly the allow-list.
lib=$(find "$work/prefix" -name 'libqvParsers.so' | head -n1)
allow=cmake/qvParsers.exports
nm -DC --defined-only "$lib" | awk '$2 != "A" { $1 = ""; $2 = ""; print substr($0, 3) }' | LC_ALL=C sort -u \
    >"$work/exports.txt"
if [ "${QV_EXPORTS_UPDATE:-0}" = 1 ]; then
    { grep '^#' "$allow" || true; cat "$work/exports.txt"; } >"$work/rewritten.txt"
    cp "$work/rewritten.txt" "$allow"
    echo "install: $allow rewritten ($(wc -l <"$allow") names)"
fi
grep -v '^#' "$allow" | LC_ALL=C sort -u >"$work/allowed.txt"
extra=$(LC_ALL=C comm -23 "$work/exports.txt" "$work/allowed.txt")
missing=$(LC_ALL=C comm -13 "$work/exports.txt" "$work/allowed.txt")
if [ -n "$extra" ] || [ -n "$missing" ]; then
    [ -z "$extra" ] || { echo "install: exported but not in $allow:"; echo "$extra" | sed 's/^/  + /'; } >&2
    [ -z "$missing" ] || { echo "install: in $allow but not exported:"; echo "$missing" | sed 's/^/  - /'; } >&2
    exit 1
fi
symbols=$(nm -D --defined-only "$lib" | awk '$2 != "A"' | wc -l)
echo "install: $symbols symbols exported ($(wc -l <"$work/exports.txt") names, the allow-list's);" \
    "the example builds and runs"
