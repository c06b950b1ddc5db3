// Every real file under tests/data with the parsers that must take it: the
// recognition and truncation tables run over this one list, so a fixture
// added to tests/data is checked against every parser without a new loop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "video/qvVideoFacts.h"

struct Fixture {
    std::string mPath;  // relative to tests/data
    std::vector<uint8_t> mBytes;
    std::set<std::string> mParsers;  // the types that must give a record
    bool mfListed = false;           // its extension has a row in the table
};

// The parsers that take a file with this extension. A JPEG is also a valid
// JPS and MPO file (those differ only in what the framework calls them); a
// WAVE file is also read by the RIFF parser when it is chosen by type. The MP3
// parser and the raw MPEG audio parser both read Layers I to III, so each
// takes the other's files.
inline const std::set<std::string>* FindExpectedParsers(const std::string& aExtension) {
    static const struct {
        const char* mExtensions;
        std::set<std::string> mParsers;
    } kTable[] = {
        {".wav", {"WAV", "RIFF"}},
        {".mp3", {"MP3", "MPEGA"}},
        {".jpg", {"JPEG", "JPS", "MPO"}},
        {".png", {"PNG"}},
        {".gif", {"GIF"}},
        {".bmp", {"BMP"}},
        {".tif", {"TIFF"}},
        {".webp", {"WEBP"}},
        {".heic .heif .avif", {"HEIF"}},
        {".mp4 .m4a .3gp .mov", {"MPG4"}},
        {".mkv .mka .mks .webm", {"MKV"}},
        {".avi", {"RIFF"}},
        {".ogg .oga .ogv .opus", {"OGG"}},
        {".flac", {"FLAC"}},
        {".aif .aiff .aifc", {"AIFF"}},
        {".wv", {"WV"}},
        {".ape", {"APE"}},
        {".dsf", {"DSF"}},
        {".dff", {"DFF"}},
        {".caf", {"CAF"}},
        {".spx", {"OGG"}},
        {".wma .wmv .asf", {"ASF"}},
        {".mp2 .mp1 .mpa", {"MPEGA", "MP3"}},
        {".aac", {"AAC"}},
        {".ac3 .ec3 .eac3", {"AC3"}},
        {".m2v .m1v .mpv", {"MPEGV"}},
        {".ts .m2ts", {"MPEGTS"}},
        {".mpg .vob", {"MPEGPS"}},
        {".dtshd", {"DTS"}},
        // Raw DTS and LATM are read inside program and transport streams
        // only: no file parser takes them bare.
        {".dts .latm", {}},
        {".elf", {"ELF"}},
        {".exe", {"EXE"}},
        {".zip", {"ZIP"}},
        // The INI reader opens its file by path, which a memory stream has not.
        {".ini", {}},
        {".m3u .m3u8", {}},  // playlists have a reader of their own
        // The scripts that made the fixtures, and notes: text, no one's.
        {".sh .txt .md", {}},
        {".bin", {}},  // bytes of no format of their own
    };
    for (const auto& row : kTable) {
        std::string list = std::string(" ") + row.mExtensions + " ";
        if (list.find(" " + aExtension + " ") != std::string::npos) return &row.mParsers;
    }
    return nullptr;
}

// Single fixtures that a parser of another format takes, or that one of their
// extension's parsers refuses, by that parser's own rules.
struct FixtureAllowance {
    const char* mPath;
    std::set<std::string> mAlso;  // take it as well
    std::set<std::string> mNot;   // refuse it
};

inline const std::vector<FixtureAllowance>& FixtureAllowances() {
    // The raw MPEG video parser takes any head whose first kilobyte holds a
    // whole sequence header, as a transport packet's payload can. MP3 frames
    // stored back to back in an MP4 sample chain are found by both MPEG audio
    // frame walks.
    static const std::vector<FixtureAllowance> kAllowances = {
        {"ts/ffmpeg_dvbsub.ts", {"MPEGV"}, {}},
        {"mp4/gst_mp3.mp4", {"MP3", "MPEGA"}, {}},
        {"ts/mpeg2_sd_ac3.ts", {"MPEGV"}, {}},
        {"ts/mpeg2_pal_ac3.ts", {"MPEGV"}, {}},
        {"ts/mpeg2_sd_mp2.ts", {"MPEGV"}, {}},
        {"ts/gst_mpeg2_ac3.ts", {"MPEGV"}, {}},
        {"mpegps/ff_vob_mpeg2_ac3_720p.mpg", {"MPEGV"}, {}},
        {"mpegps/ff_vob_mpeg2_ac3_ntsc.mpg", {"MPEGV"}, {}},
        {"ts/dvb_service_name.ts", {"MPEGV"}, {}},
        {"mpegps/ff_vob_mpeg2_mp2_pal.mpg", {"MPEGV"}, {}},
        {"mpegps/gst_mpegpsmux_mpeg2_mp2.mpg", {"MPEGV"}, {}},
        // An MPEG-1 system stream: the raw video parser also finds the
        // sequence header behind its packs.
        {"mpegps/ff_mpeg1_system.bin", {"MPEGPS", "MPEGV"}, {}},
        {"mpegps/gst_mpegpsmux_mpeg2_aac.mpg", {"MPEGV"}, {}},
        // Layer II frames of a Video CD lie whole in its first pack's payload.
        {"mpegps/ff_ntsc_vcd.mpg", {"MP3"}, {}},
        {"ts/two_programs.ts", {"MPEGV"}, {}},
        // Program streams under 14 + 32768 bytes are refused.
        {"lpcm/dvd_16_48000_stereo.vob", {}, {"MPEGPS"}},
        {"lpcm/dvd_24_96000_stereo.vob", {}, {"MPEGPS"}},
        // RF64 is not a RIFF form: only the WAVE parser reads it.
        {"wav/ffmpeg_rf64.wav", {}, {"RIFF"}},
    };
    return kAllowances;
}

inline std::set<std::string> ExpectedParsersOf(const std::string& aPath,
                                               const std::string& aExtension) {
    const std::set<std::string>* listed = FindExpectedParsers(aExtension);
    std::set<std::string> parsers = listed ? *listed : std::set<std::string>();
    for (const FixtureAllowance& allowance : FixtureAllowances()) {
        if (aPath != allowance.mPath) continue;
        parsers.insert(allowance.mAlso.begin(), allowance.mAlso.end());
        for (const std::string& type : allowance.mNot) parsers.erase(type);
    }
    return parsers;
}

inline std::vector<Fixture> AllFixtures() {
    std::vector<Fixture> fixtures;
    const std::filesystem::path root(QV_TEST_DATA_DIR);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = entry.path().extension().string();
        if (entry.file_size() > (1u << 20)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        Fixture fixture;
        fixture.mPath = std::filesystem::relative(entry.path(), root).string();
        fixture.mBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        fixture.mParsers = ExpectedParsersOf(fixture.mPath, ext);
        fixture.mfListed = FindExpectedParsers(ext) != nullptr;
        fixtures.push_back(std::move(fixture));
    }
    return fixtures;
}

// The fixtures that aParser must take.
inline std::vector<Fixture> FixturesOf(const std::string& aParser) {
    std::vector<Fixture> taken;
    for (Fixture& fixture : AllFixtures()) {
        if (fixture.mParsers.count(aParser)) taken.push_back(std::move(fixture));
    }
    return taken;
}

// The fixture's folder under tests/data ("" for a file at the top).
// The fixture's folder under tests/data; "top" for the files beside them
// (scripts that serve every folder).
inline std::string FolderOf(const Fixture& aFixture) {
    size_t slash = aFixture.mPath.find('/');
    return slash == std::string::npos ? std::string("top") : aFixture.mPath.substr(0, slash);
}

// What a fixture's record holds when its own parser reads it alone, with the
// values the writers' peers (ffprobe, exiftool) give. One check compares one
// value; a row lists a fixture's checks, a family the checks and read limits
// its parser keeps on every one of its rows.
namespace fixture {

struct Check {
    enum Kind {
        kUInt,
        kText,
        kHas,
        kNear,
        kMember,
        kPicture,
        kNoPicture,
        kFloat,
        kInt,       // a signed value (mNumber), 0 when absent
        kFileSize,  // a 64-bit value equal to the file's size
    };
    Kind mKind;
    // A record key; for kMember "title", "creator", "album", "genre", "track"
    // or "picture" (HasPicture(): "yes" or "no").
    const char* mKey;
    // kUInt, kNear: the value; kHas: 1 present, 0 absent; kPicture: the size.
    uint32_t mNumber = 0;
    // kUInt: the value when the key is absent; kNear: the tolerance.
    uint32_t mOther = 0;
    // kText, kMember: the value; kPicture: the MIME type ("": not checked).
    std::string mText = {};
    // kPicture: the image's first bytes, or "@" and a file under tests/data
    // that it equals.
    std::string mBytes = {};
    // kFloat: the value (-1 when the key is absent).
    float mFloat = 0;
};

inline Check UInt(const char* aKey, uint32_t aValue, uint32_t anAbsent = 0) {
    return {Check::kUInt, aKey, aValue, anAbsent};
}
inline Check Text(const char* aKey, std::string aValue) {
    return {Check::kText, aKey, 0, 0, std::move(aValue)};
}
inline Check Has(const char* aKey, bool afPresent) {
    return {Check::kHas, aKey, afPresent ? 1u : 0u};
}
inline Check Near(const char* aKey, uint32_t aValue, uint32_t aTolerance) {
    return {Check::kNear, aKey, aValue, aTolerance};
}
inline Check Float(const char* aKey, float aValue) {
    return {Check::kFloat, aKey, 0, 0, "", "", aValue};
}
inline Check Int(const char* aKey, uint32_t aValue) {
    return {Check::kInt, aKey, aValue};
}
inline Check FileSize(const char* aKey) {
    return {Check::kFileSize, aKey};
}
inline Check Member(const char* aName, std::string aValue) {
    return {Check::kMember, aName, 0, 0, std::move(aValue)};
}
// The located picture: its MIME type, size and first bytes (or "@path": the
// bytes of that file under tests/data, whose size is then aSize).
inline Check Picture(std::string aMime, uint32_t aSize, std::string aBytes) {
    return {Check::kPicture, "", aSize, 0, std::move(aMime), std::move(aBytes)};
}
inline Check NoPicture() {
    return {Check::kNoPicture, ""};
}

struct Row {
    const char* mPath;  // relative to tests/data
    std::vector<Check> mChecks;
};

struct Family {
    const char* mParser;
    std::vector<Check> mChecks;  // on every row
    uint32_t mMaxReads;          // read calls per parse; 0: not counted
    uint64_t mMaxBytes;          // bytes read per parse; 0: not counted
    std::vector<Row> mRows;
    const char* mProperty = nullptr;  // a property the parser is given
    bool mfExactReads = false;        // every parse makes mMaxReads read calls
    uint32_t mPropertyValue = 1;
};

// Whole seconds ("du", 99 when absent) and milliseconds ("dm").
inline std::vector<Check> Duration(uint32_t aSeconds, uint32_t aMs) {
    return {UInt(kqvInfo_Duration, aSeconds, 99), UInt(kqvInfo_DurationMs, aMs)};
}

inline std::vector<Check> Plus(std::vector<Check> aChecks, const std::vector<Check>& aMore) {
    aChecks.insert(aChecks.end(), aMore.begin(), aMore.end());
    return aChecks;
}

// A WebP picture's size, depth, animation and EXIF orientation (0: none;
// the files with one carry the EXIF date too).
inline std::vector<Check> WebP(uint32_t aWidth, uint32_t aHeight, uint32_t aDepth, bool afAnimated,
                               uint32_t anOrientation, bool afDate) {
    return {UInt(kqvInfo_Width, aWidth),
            UInt(kqvInfo_Height, aHeight),
            UInt(kqvInfo_ColorDepth, aDepth),
            Has(kqvInfo_Animated, afAnimated),
            UInt(kqvInfo_Orientation, anOrientation),
            Has(kqvInfo_Rotation, anOrientation != 0),
            Text(kqvInfo_MediaReleasedDateTime, afDate ? "2012;07;14;18:03:55" : "")};
}

// A HEIF or AVIF picture: rotation clockwise (-1: none, the picture is
// mirrored), EXIF orientation (0: none; the files with one carry the EXIF
// date) and the EXIF block's 702-byte JPEG thumbnail, as exiftool gives them.
inline std::vector<Check> Heif(const char* aMime, uint32_t aWidth, uint32_t aHeight,
                               uint32_t aDepth, int64_t aRotation, uint32_t anOrientation,
                               bool afThumbnail) {
    return {Text(kqvInfo_MimeType, aMime),
            UInt(kqvInfo_Width, aWidth),
            UInt(kqvInfo_Height, aHeight),
            UInt(kqvInfo_ColorDepth, aDepth),
            UInt(kqvInfo_Rotation, aRotation < 0 ? 999 : static_cast<uint32_t>(aRotation), 999),
            UInt(kqvInfo_Orientation, anOrientation),
            Text(kqvInfo_MediaReleasedDateTime, anOrientation ? "2012;07;14;18:03:55" : ""),
            afThumbnail ? Picture("image/jpeg", 702, "\xFF\xD8") : NoPicture()};
}

// A WAVE file's channels, rate, sample width, DLNA profile and whole seconds.
inline std::vector<Check> Wave(uint32_t aChannels, uint32_t aRate, uint32_t aBits,
                               const char* aProfile, uint32_t aSeconds) {
    return {UInt(kqvInfo_AudioChannelCount, aChannels), UInt(kqvInfo_AudioSamplingRate, aRate),
            UInt(kqvInfo_AudioBitsPerSample, aBits), Text(kqvInfo_DLNA, aProfile),
            UInt(kqvInfo_Duration, aSeconds, 99)};
}

// An AVI file's video codec, picture size and frame rate, audio codec,
// channels and rate, whole seconds and UPnP class.
inline std::vector<Check> Avi(const char* aVideo, uint32_t aWidth, uint32_t aHeight, float aFps,
                              const char* anAudio, uint32_t aChannels, uint32_t aRate,
                              uint32_t aSeconds, const char* aClass) {
    return {Text(kqvInfo_VideoCodec, aVideo),
            UInt(kqvInfo_Width, aWidth),
            UInt(kqvInfo_Height, aHeight),
            Float(kqvInfo_VideoFrameRate, aFps),
            Text(kqvInfo_AudioCodec, anAudio),
            UInt(kqvInfo_AudioChannelCount, aChannels, 99),
            UInt(kqvInfo_AudioSamplingRate, aRate, 99),
            UInt(kqvInfo_Duration, aSeconds, 99),
            Text(kqvInfo_MimeType, "video/avi"),
            Text(kqvInfo_ClassName, aClass)};
}

// A TIFF picture's size, orientation and rotation clockwise (999: none).
inline std::vector<Check> Tiff(uint32_t aWidth, uint32_t aHeight, uint32_t anOrientation,
                               uint32_t aRotation) {
    return {UInt(kqvInfo_Width, aWidth), UInt(kqvInfo_Height, aHeight),
            UInt(kqvInfo_Orientation, anOrientation), UInt(kqvInfo_Rotation, aRotation, 999)};
}

// An Ogg file's MIME type, audio codec, rate, channels and bit rate, video
// codec and picture size, and whole seconds.
inline std::vector<Check> Ogg(const char* aMime, const char* anAudio, uint32_t aRate,
                              uint32_t aChannels, uint32_t aBitRate, const char* aVideo,
                              uint32_t aWidth, uint32_t aHeight, uint32_t aSeconds) {
    return {Text(kqvInfo_MimeType, aMime),
            Text(kqvInfo_ClassName, aVideo[0] ? "item.videoItem" : "item.audioItem"),
            Text(kqvInfo_AudioCodec, anAudio),
            UInt(kqvInfo_AudioSamplingRate, aRate),
            UInt(kqvInfo_AudioChannelCount, aChannels),
            UInt(kqvInfo_AudioBitRate, aBitRate),
            Text(kqvInfo_VideoCodec, aVideo),
            UInt(kqvInfo_Width, aWidth),
            UInt(kqvInfo_Height, aHeight),
            UInt(kqvInfo_Duration, aSeconds, 99)};
}

// A FLAC file's rate, channels, sample width, whole seconds and title.
inline std::vector<Check> Flac(uint32_t aRate, uint32_t aChannels, uint32_t aBits,
                               uint32_t aSeconds, const char* aTitle) {
    return {UInt(kqvInfo_AudioSamplingRate, aRate), UInt(kqvInfo_AudioChannelCount, aChannels),
            UInt(kqvInfo_AudioBitsPerSample, aBits), UInt(kqvInfo_Duration, aSeconds),
            Member("title", aTitle)};
}

// A Matroska file's MIME type and class, video codec with its AVC profile
// and level, audio codec and channels, whole seconds and DLNA profile; its
// video is 160x120 at 25 frames a second in 4:3, its audio at 48 kHz.
inline std::vector<Check> Mkv(const char* aMime, const char* aClass, const char* aVideo,
                              uint32_t aProfile, uint32_t aLevel, const char* anAudio,
                              uint32_t aChannels, uint32_t aSeconds, const char* aDLNA) {
    std::vector<Check> checks = {Text(kqvInfo_MimeType, aMime),
                                 Text(kqvInfo_ClassName, aClass),
                                 Text(kqvInfo_VideoCodec, aVideo),
                                 UInt(kqvInfo_VideoProfile, aProfile),
                                 UInt(kqvInfo_VideoLevel, aLevel),
                                 Text(kqvInfo_AudioCodec, anAudio),
                                 UInt(kqvInfo_AudioChannelCount, aChannels),
                                 UInt(kqvInfo_Duration, aSeconds, 99),
                                 Text(kqvInfo_DLNA, aDLNA),
                                 FileSize(kqvInfo_FileSize)};
    if (std::string(aClass) == "item.videoItem")
        checks = Plus(checks, {UInt(kqvInfo_Width, 160), UInt(kqvInfo_Height, 120),
                               Float(kqvInfo_VideoFrameRate, 25.0f),
                               Float(kqvInfo_VideoAspectRatio, 4.0f / 3.0f)});
    if (aChannels)
        checks = Plus(checks,
                      {UInt(kqvInfo_AudioSamplingRate, 48000), UInt(kqvInfo_AudioTrackCount, 1)});
    return checks;
}

// An MP4 file's MIME type, whole seconds, video codec, picture size, AVC
// profile and level, audio codec, rate and channels, and DLNA profile.
inline std::vector<Check> Mp4(const char* aMime, uint32_t aSeconds, const char* aVideo,
                              uint32_t aWidth, uint32_t aHeight, uint32_t aProfile, uint32_t aLevel,
                              const char* anAudio, uint32_t aRate, uint32_t aChannels,
                              const char* aDLNA) {
    return {Text(kqvInfo_MimeType, aMime),
            UInt(kqvInfo_Duration, aSeconds, 99),
            Text(kqvInfo_VideoCodec, aVideo),
            UInt(kqvInfo_Width, aWidth),
            UInt(kqvInfo_Height, aHeight),
            UInt(kqvInfo_VideoProfile, aProfile),
            UInt(kqvInfo_VideoLevel, aLevel),
            Text(kqvInfo_AudioCodec, anAudio),
            UInt(kqvInfo_AudioSamplingRate, aRate),
            UInt(kqvInfo_AudioChannelCount, aChannels),
            Text(kqvInfo_DLNA, aDLNA)};
}

// A Speex file's rate, mode ("af", 9 when absent), bit rate, whole seconds
// and title.
inline std::vector<Check> Speex(uint32_t aRate, uint32_t aMode, uint32_t aBitRate,
                                uint32_t aSeconds, const char* aTitle) {
    return {UInt(kqvInfo_AudioSamplingRate, aRate), UInt(kqvInfo_AudioFormatTag, aMode, 9),
            UInt(kqvInfo_AudioBitRate, aBitRate), UInt(kqvInfo_Duration, aSeconds),
            Member("title", aTitle)};
}

// A video track's codec, profile, level, luma bit depth ("bd", 0 when
// absent), colour primaries, transfer and matrix, rotation clockwise and the
// HDR mark; kVideo (unknown) where the key must be absent.
constexpr uint32_t kVideo = qvVideoFacts::kUnknown;
inline std::vector<Check> VideoFacts(const char* aCodec, uint32_t aProfile, uint32_t aLevel,
                                     uint32_t aBitDepth, uint32_t aPrimaries, uint32_t aTransfer,
                                     uint32_t aMatrix, uint32_t aRotation, bool afHDR) {
    return {Text(kqvInfo_VideoCodec, aCodec),
            UInt(kqvInfo_VideoProfile, aProfile, kVideo),
            UInt(kqvInfo_VideoLevel, aLevel, kVideo),
            UInt(kqvInfo_VideoBitDepth, aBitDepth),
            UInt(kqvInfo_ColourPrimaries, aPrimaries, kVideo),
            UInt(kqvInfo_TransferCharacteristics, aTransfer, kVideo),
            UInt(kqvInfo_MatrixCoefficients, aMatrix, kVideo),
            UInt(kqvInfo_Rotation, aRotation, kVideo),
            Has(kqvInfo_HDRMetadata, afHDR)};
}

// An ASF file's MIME type (and with it the class), audio codec, channels,
// rate, bits per sample ("bs", 99 when absent), bit rate, maximum bit rate
// ("am", 99 when absent), whole seconds, video codec and picture size, DLNA
// profile, title and author; one audio track.
inline std::vector<Check> Asf(const char* aMime, const char* aCodec, uint32_t aChannels,
                              uint32_t aRate, uint32_t aBits, uint32_t anAudioRate,
                              uint32_t anAudioMax, uint32_t aSeconds, const char* aVideo,
                              uint32_t aWidth, uint32_t aHeight, const char* aProfile,
                              const char* aTitle, const char* aCreator) {
    return {Text(kqvInfo_MimeType, aMime),
            Text(kqvInfo_AudioCodec, aCodec),
            UInt(kqvInfo_AudioTrackCount, 1),
            UInt(kqvInfo_AudioChannelCount, aChannels),
            UInt(kqvInfo_AudioSamplingRate, aRate),
            UInt(kqvInfo_AudioBitsPerSample, aBits, 99),
            UInt(kqvInfo_AudioBitRate, anAudioRate),
            UInt(kqvInfo_AudioMaxBitRate, anAudioMax, 99),
            UInt(kqvInfo_Duration, aSeconds, 99),
            Text(kqvInfo_VideoCodec, aVideo),
            UInt(kqvInfo_Width, aWidth),
            UInt(kqvInfo_Height, aHeight),
            Text(kqvInfo_DLNA, aProfile),
            Text(kqvInfo_ClassName,
                 std::string(aMime).substr(0, 5) == "video" ? "item.videoItem" : "item.audioItem"),
            Member("title", aTitle),
            Member("creator", aCreator)};
}

// A Monkey's Audio file's version ("af"), rate, channels, sample width,
// milliseconds with their whole seconds, estimated bit rate and title.
inline std::vector<Check> Ape(uint32_t aVersion, uint32_t aRate, uint32_t aChannels, uint32_t aBits,
                              uint32_t aMs, uint32_t aBitRate, const char* aTitle) {
    return {UInt(kqvInfo_AudioFormatTag, aVersion),
            UInt(kqvInfo_AudioSamplingRate, aRate),
            UInt(kqvInfo_AudioChannelCount, aChannels),
            UInt(kqvInfo_AudioBitsPerSample, aBits),
            UInt(kqvInfo_DurationMs, aMs),
            UInt(kqvInfo_Duration, aMs / 1000, 99),
            UInt(kqvInfo_AudioEstimatedBitRate, aBitRate),
            Member("title", aTitle)};
}

// A DSD file's codec, rate, channels, milliseconds and title; the tagged
// ones carry the artist, track 3 and a cover.
inline std::vector<Check> Dsd(const char* aCodec, uint32_t aRate, uint32_t aChannels, uint32_t aMs,
                              const char* aTitle, const char* aCover) {
    std::vector<Check> checks = {Text(kqvInfo_AudioCodec, aCodec),
                                 UInt(kqvInfo_AudioSamplingRate, aRate),
                                 UInt(kqvInfo_AudioChannelCount, aChannels),
                                 UInt(kqvInfo_DurationMs, aMs),
                                 Member("title", aTitle),
                                 Member("picture", aCover ? "yes" : "no")};
    if (aCover)
        checks = Plus(checks, {Member("creator", "Dsd Artist"), Member("track", "3"),
                               Picture("", 0, std::string("@") + aCover)});
    return checks;
}

constexpr uint64_t kTiffBlock = qvBlockCache::kDefaultBlockSize;

inline const std::vector<Family>& Records() {
    static const std::vector<Family> kFamilies = {
        // The values ffprobe gives (codec tag, rate, channels, bit rate,
        // duration). COMM and SSND lie in the first block; only a tag chunk
        // after the sound costs more.
        {"AIFF",
         {Text(kqvInfo_MimeType, "audio/aiff"), Text(kqvInfo_ClassName, "item.audioItem"),
          Has(kqvInfo_DLNA, false)},
         4,
         64u * 1024u,
         {
             {"aiff/sox_s16_mono.aiff",
              {Text(kqvInfo_AudioCodec, "NONE"), UInt(kqvInfo_AudioSamplingRate, 22050),
               UInt(kqvInfo_AudioChannelCount, 1), UInt(kqvInfo_AudioBitsPerSample, 16),
               UInt(kqvInfo_AudioBitRate, 352800), UInt(kqvInfo_Duration, 0, 99),
               UInt(kqvInfo_DurationMs, 300)}},
             {"aiff/sox_s24_stereo.aifc",
              {Text(kqvInfo_AudioCodec, "NONE"), UInt(kqvInfo_AudioSamplingRate, 8000),
               UInt(kqvInfo_AudioChannelCount, 2), UInt(kqvInfo_AudioBitsPerSample, 24),
               UInt(kqvInfo_AudioBitRate, 384000), UInt(kqvInfo_Duration, 1, 99),
               UInt(kqvInfo_DurationMs, 1250)}},
             {"aiff/ff_id3.aiff",
              {Text(kqvInfo_AudioCodec, "NONE"), UInt(kqvInfo_AudioSamplingRate, 44100),
               UInt(kqvInfo_AudioChannelCount, 1), UInt(kqvInfo_AudioBitsPerSample, 16),
               UInt(kqvInfo_AudioBitRate, 705600), UInt(kqvInfo_Duration, 0, 99),
               UInt(kqvInfo_DurationMs, 600)}},
             {"aiff/ff_sowt.aifc",
              {Text(kqvInfo_AudioCodec, "sowt"), UInt(kqvInfo_AudioSamplingRate, 48000),
               UInt(kqvInfo_AudioChannelCount, 2), UInt(kqvInfo_AudioBitsPerSample, 16),
               UInt(kqvInfo_AudioBitRate, 1536000), UInt(kqvInfo_Duration, 0, 99),
               UInt(kqvInfo_DurationMs, 400)}},
             {"aiff/ff_fl32.aifc",
              {Text(kqvInfo_AudioCodec, "fl32"), UInt(kqvInfo_AudioSamplingRate, 32000),
               UInt(kqvInfo_AudioChannelCount, 1), UInt(kqvInfo_AudioBitsPerSample, 32),
               UInt(kqvInfo_AudioBitRate, 1024000), UInt(kqvInfo_Duration, 0, 99),
               UInt(kqvInfo_DurationMs, 300)}},
             {"aiff/ff_alaw.aifc",
              {Text(kqvInfo_AudioCodec, "alaw"), UInt(kqvInfo_AudioSamplingRate, 8000),
               UInt(kqvInfo_AudioChannelCount, 1), UInt(kqvInfo_AudioBitsPerSample, 8),
               UInt(kqvInfo_AudioBitRate, 64000), UInt(kqvInfo_Duration, 2, 99),
               UInt(kqvInfo_DurationMs, 2500)}},
             {"aiff/ff_ulaw.aifc",
              {Text(kqvInfo_AudioCodec, "ulaw"), UInt(kqvInfo_AudioSamplingRate, 11025),
               UInt(kqvInfo_AudioChannelCount, 1), UInt(kqvInfo_AudioBitsPerSample, 8),
               UInt(kqvInfo_AudioBitRate, 88200), UInt(kqvInfo_Duration, 0, 99),
               UInt(kqvInfo_DurationMs, 500)}},
         }},
        // The values ffprobe gives (ALAC's width from its bits_per_raw_sample).
        // The packet table after the sound costs a second read.
        {"CAF",
         {Text(kqvInfo_MimeType, "audio/x-caf"), Text(kqvInfo_ClassName, "item.audioItem")},
         2,
         0,
         {
             {"caf/ff_pcm_info.caf",
              {Text(kqvInfo_AudioCodec, "PCM"), UInt(kqvInfo_AudioSamplingRate, 22050),
               UInt(kqvInfo_AudioChannelCount, 1), UInt(kqvInfo_AudioBitsPerSample, 16),
               UInt(kqvInfo_DurationMs, 600), UInt(kqvInfo_Duration, 0, 99),
               Member("title", "Caf Title"), Member("album", "Caf Album"), Member("genre", "Jazz"),
               Member("track", "4"), UInt(kqvInfo_AudioBitRate, 352800)}},
             {"caf/ff_alac16.caf",
              {Text(kqvInfo_AudioCodec, "ALAC"), UInt(kqvInfo_AudioSamplingRate, 44100),
               UInt(kqvInfo_AudioChannelCount, 2), UInt(kqvInfo_AudioBitsPerSample, 16),
               UInt(kqvInfo_DurationMs, 1300), UInt(kqvInfo_Duration, 1, 99)}},
             {"caf/ff_alac24.caf",
              {Text(kqvInfo_AudioCodec, "ALAC"), UInt(kqvInfo_AudioSamplingRate, 96000),
               UInt(kqvInfo_AudioChannelCount, 1), UInt(kqvInfo_AudioBitsPerSample, 24),
               UInt(kqvInfo_DurationMs, 427), UInt(kqvInfo_Duration, 0, 99)}},
             {"caf/sox_s24.caf",
              {Text(kqvInfo_AudioCodec, "PCM"), UInt(kqvInfo_AudioSamplingRate, 48000),
               UInt(kqvInfo_AudioChannelCount, 2), UInt(kqvInfo_AudioBitsPerSample, 24),
               UInt(kqvInfo_DurationMs, 250), UInt(kqvInfo_Duration, 0, 99)}},
             {"caf/sox_ulaw.caf",
              {Text(kqvInfo_AudioCodec, "ulaw"), UInt(kqvInfo_AudioSamplingRate, 8000),
               UInt(kqvInfo_AudioChannelCount, 1), UInt(kqvInfo_AudioBitsPerSample, 8),
               UInt(kqvInfo_DurationMs, 1500), UInt(kqvInfo_Duration, 1, 99)}},
         }},
        // The values ffprobe gives; "ea" is its overall bit rate.
        {"WV",
         {Text(kqvInfo_AudioCodec, "WAVPACK"), Text(kqvInfo_MimeType, "audio/x-wavpack"),
          Text(kqvInfo_ClassName, "item.audioItem"), Has(kqvInfo_DLNA, false)},
         2,
         0,
         {
             {"wavpack/wavpack_tags.wv",
              {UInt(kqvInfo_AudioSamplingRate, 44100), UInt(kqvInfo_AudioChannelCount, 2),
               UInt(kqvInfo_AudioBitsPerSample, 16), UInt(kqvInfo_DurationMs, 1500),
               UInt(kqvInfo_Duration, 1, 99), UInt(kqvInfo_AudioEstimatedBitRate, 9482),
               Has(kqvInfo_AudioSubCodec, false), Member("title", "Wv Title"),
               Member("album", "Wv Album"), Member("track", "2"),
               Picture("image/jpeg", 0, "@wavpack/wavpack_tags.wv.cover.jpg")}},
             {"wavpack/wavpack_hybrid.wv",
              {UInt(kqvInfo_AudioSamplingRate, 8000), UInt(kqvInfo_AudioChannelCount, 1),
               UInt(kqvInfo_AudioBitsPerSample, 16), UInt(kqvInfo_DurationMs, 2200),
               UInt(kqvInfo_Duration, 2, 99), UInt(kqvInfo_AudioEstimatedBitRate, 26130),
               Has(kqvInfo_AudioSubCodec, true), Member("title", "")}},
             {"wavpack/wavpack_24.wv",
              {UInt(kqvInfo_AudioSamplingRate, 96000), UInt(kqvInfo_AudioChannelCount, 1),
               UInt(kqvInfo_AudioBitsPerSample, 24), UInt(kqvInfo_DurationMs, 700),
               UInt(kqvInfo_Duration, 0, 99), UInt(kqvInfo_AudioEstimatedBitRate, 6674),
               Has(kqvInfo_AudioSubCodec, false), Member("title", "")}},
             {"wavpack/wavpack_6ch.wv",
              {UInt(kqvInfo_AudioSamplingRate, 48000), UInt(kqvInfo_AudioChannelCount, 6),
               UInt(kqvInfo_AudioBitsPerSample, 16), UInt(kqvInfo_DurationMs, 400),
               UInt(kqvInfo_Duration, 0, 99), UInt(kqvInfo_AudioEstimatedBitRate, 24200),
               Has(kqvInfo_AudioSubCodec, false), Member("title", "")}},
             {"wavpack/wavpack_7350.wv",
              {UInt(kqvInfo_AudioSamplingRate, 7350), UInt(kqvInfo_AudioChannelCount, 1),
               UInt(kqvInfo_AudioBitsPerSample, 16), UInt(kqvInfo_DurationMs, 2200),
               UInt(kqvInfo_Duration, 2, 99), UInt(kqvInfo_AudioEstimatedBitRate, 26370),
               Has(kqvInfo_AudioSubCodec, false), Member("title", "")}},
             {"wavpack/ffmpeg_tags.wv",
              {UInt(kqvInfo_AudioSamplingRate, 44100), UInt(kqvInfo_AudioChannelCount, 2),
               UInt(kqvInfo_AudioBitsPerSample, 16), UInt(kqvInfo_DurationMs, 1500),
               UInt(kqvInfo_Duration, 1, 99), UInt(kqvInfo_AudioEstimatedBitRate, 6181),
               Has(kqvInfo_AudioSubCodec, false), Member("title", "Ff Title")}},
             {"wavpack/ffmpeg_24.wv",
              {UInt(kqvInfo_AudioSamplingRate, 96000), UInt(kqvInfo_AudioChannelCount, 1),
               UInt(kqvInfo_AudioBitsPerSample, 32), UInt(kqvInfo_DurationMs, 700),
               UInt(kqvInfo_Duration, 0, 99), UInt(kqvInfo_AudioEstimatedBitRate, 5588),
               Has(kqvInfo_AudioSubCodec, false), Member("title", "")}},
         }},
        // exiftool: 64x48, palette of depth 8; RGB with alpha of depth 8,
        // Latin-1 title "Café" and author "Jane Doe".
        {"PNG",
         {UInt(kqvInfo_Width, 64), UInt(kqvInfo_Height, 48), Text(kqvInfo_MimeType, "image/png"),
          Text(kqvInfo_ClassName, "item.imageItem"), Text(kqvInfo_DLNA, "DLNA.ORG_PN=PNG_LRG")},
         0,
         0,
         {
             {"image/palette.png", {UInt(kqvInfo_ColorDepth, 8), Has(kqvInfo_Title, false)}},
             {"image/rgba.png",
              {UInt(kqvInfo_ColorDepth, 24), Has(kqvInfo_Title, true),
               Text(kqvInfo_Title, "Caf\xC3\xA9"), Text(kqvInfo_Creator, "Jane Doe")}},
         }},
        // cwebp, ImageMagick, exiftool, ffmpeg and img2webp files, with the
        // values exiftool and ffprobe give for them.
        {"WEBP",
         {Text(kqvInfo_MimeType, "image/webp"), Text(kqvInfo_ClassName, "item.imageItem"),
          Has(kqvInfo_DLNA, false)},
         2,
         0,
         {
             {"image/cwebp_lossy.webp", WebP(96, 64, 24, false, 0, false)},
             {"image/cwebp_lossless_alpha.webp", WebP(48, 32, 32, false, 0, false)},
             {"image/cwebp_lossy_alpha.webp", WebP(48, 32, 32, false, 0, false)},
             {"image/im_lossy.webp", WebP(96, 64, 24, false, 0, false)},
             // ImageMagick kept the JPEG's EXIF block, thumbnail and artist.
             {"image/im_exif.webp",
              Plus(WebP(80, 60, 24, false, 6, true),
                   {Text(kqvInfo_Creator, "Jane Doe"), Picture("image/jpeg", 702, "\xFF\xD8")})},
             {"image/exiftool_exif.webp", WebP(96, 64, 24, false, 8, true)},
             {"image/ff_anim.webp", WebP(64, 48, 24, true, 0, false)},
             {"image/img2webp_anim.webp", WebP(32, 24, 24, true, 0, false)},
         }},
        // heif-enc, ImageMagick, avifenc and ffmpeg files, with the values
        // exiftool gives for them (ImageSpatialExtent, ImagePixelDepth,
        // Rotation, Orientation).
        {"HEIF",
         {Text(kqvInfo_ClassName, "item.imageItem"), Has(kqvInfo_DLNA, false)},
         2,
         0,
         {
             {"image/heifenc_10bit.heic", Heif("image/heic", 96, 64, 30, 0, 0, false)},
             {"image/heifenc_exif_thumb.heic", Heif("image/heic", 320, 240, 24, 0, 6, true)},
             {"image/im.heic", Heif("image/heic", 64, 48, 24, 0, 0, false)},
             {"image/im.avif", Heif("image/avif", 96, 64, 24, 0, 0, false)},
             {"image/avifenc_420.avif", Heif("image/avif", 96, 64, 24, 0, 0, false)},
             // irot 1: a quarter turn anticlockwise, that is 270 clockwise.
             {"image/avifenc_irot_exif.avif", Heif("image/avif", 96, 64, 30, 270, 6, true)},
             {"image/avifenc_imir.avif", Heif("image/avif", 96, 64, 24, -1, 0, false)},
             {"image/ff.avif", Heif("image/avif", 96, 64, 36, 0, 0, false)},
         }},
        // Read as PCM on request.
        {"WAV",
         {},
         0,
         0,
         {
             {"wav/pcm16_stereo_44100.wav", Wave(2, 44100, 16, "", 0)},
             {"wav/pcm16_mono_16000.wav", Wave(1, 16000, 16, "DLNA.ORG_PN=LPCM_low", 1)},
             {"wav/pcm24_stereo_48000.wav", Wave(2, 48000, 24, "", 0)},
             {"wav/list_before_fmt.wav", Wave(1, 8000, 16, "DLNA.ORG_PN=LPCM_low", 2)},
         },
         "HandleWavAsPCM"},
        // The duration in milliseconds ("dm") beside the whole seconds
        // ("du"), down to the MKV row: ffprobe's format duration, rounded,
        // where it reads the same values; otherwise the file's own (noted).
        {"WAV",
         {},
         0,
         0,
         {
             // fact samples / rate: 3.0615 s
             {"wav/ffmpeg_ima_adpcm.wav", Duration(3, 3062)},
             {"bench/pcm16_44k_stereo.wav", Duration(0, 250)},
         }},
        // Bytes at the frames' average rate.
        {"MP3", {}, 0, 0, {{"mp3/mpeg2_22050.mp3", Duration(2, 2064)}}},
        {"MPEGA", {}, 0, 0, {{"mpega/ff_44k_stereo.mpa", Duration(2, 2220)}}},
        {"AAC", {}, 0, 0, {{"aac/ff_lc_mono_22050.aac", Duration(0, 557)}}},
        {"DTS", {}, 0, 0, {{"dtshd/core_48k_stereo.dtshd", Duration(1, 1003)}}},
        {"FLAC", {}, 0, 0, {{"flac/cd_flac.flac", Duration(3, 2600)}}},
        {"OGG",
         {},
         0,
         0,
         {
             {"ogg/vorbis_gst.ogg", Duration(3, 2786)},
             // Opus: the granule less the pre-skip (RFC 7845 4.2); ffprobe adds it back.
             {"ogg/opus_gst.opus", Duration(1, 1200)},
         }},
        {"MPG4",
         {},
         0,
         0,
         {
             {"mp4/gst_mp3.mp4", Duration(2, 2142)},
             {"mp4/gst_fragmented.mp4", Duration(3, 3000)},
         }},
        {"MKV", {}, 0, 0, {{"mkv/h264_dts.mkv", Duration(0, 406)}}},
        // Expected values from ffprobe; durations are its seconds rounded.
        // The head block and one read of the tail.
        {"OGG",
         {Has(kqvInfo_DLNA, false)},
         3,
         0,
         {
             {"ogg/vorbis_oggenc.ogg", Ogg("audio/ogg", "VORBIS", 22050, 1, 24000, "", 0, 0, 3)},
             {"ogg/vorbis_ffmpeg.ogg", Ogg("audio/ogg", "VORBIS", 22050, 1, 24000, "", 0, 0, 3)},
             {"ogg/vorbis_sox.ogg", Ogg("audio/ogg", "VORBIS", 22050, 1, 24000, "", 0, 0, 3)},
             {"ogg/vorbis_gst.ogg", Ogg("audio/ogg", "VORBIS", 22050, 1, 24000, "", 0, 0, 3)},
             {"ogg/opus_opusenc.opus", Ogg("audio/ogg; codecs=opus", "OPUS", 0, 0, 0, "", 0, 0, 3)},
             {"ogg/opus_ffmpeg.opus", Ogg("audio/ogg; codecs=opus", "OPUS", 0, 0, 0, "", 0, 0, 3)},
             {"ogg/opus_gst.opus", Ogg("audio/ogg; codecs=opus", "OPUS", 0, 0, 0, "", 0, 0, 1)},
             {"ogg/flac_flac.oga", Ogg("audio/ogg", "FLAC", 0, 0, 0, "", 0, 0, 3)},
             {"ogg/flac_ffmpeg.oga", Ogg("audio/ogg", "FLAC", 0, 0, 0, "", 0, 0, 3)},
             {"ogg/theora_vorbis_ffmpeg.ogv",
              Ogg("video/ogg", "VORBIS", 22050, 1, 24000, "THEORA", 64, 48, 3)},
             {"ogg/theora_vorbis_gst.ogv",
              Ogg("video/ogg", "VORBIS", 22050, 1, 24000, "THEORA", 64, 48, 3)},
             {"ogg/theora_ffmpeg.ogv", Ogg("video/ogg", "", 0, 0, 0, "THEORA", 64, 48, 3)},
         }},
        // Expected values from ffprobe (durations rounded to whole seconds).
        // The metadata blocks only, from at most a few blocks of the head.
        {"FLAC",
         {Int(kqvInfo_AudioTrackCount, 1), Text(kqvInfo_AudioCodec, "FLAC"),
          Has(kqvInfo_AudioEstimatedBitRate, true), Text(kqvInfo_MimeType, "audio/x-flac"),
          Text(kqvInfo_ClassName, "item.audioItem"), Has(kqvInfo_DLNA, false)},
         3,
         0,
         {
             {"flac/cd_flac.flac", Flac(44100, 2, 16, 3, "Flac Title")},
             {"flac/cd_ffmpeg.flac", Flac(44100, 2, 16, 3, "Ffmpeg Title")},
             {"flac/cd_gst.flac", Flac(44100, 2, 16, 3, "")},
             {"flac/hd_flac.flac", Flac(96000, 1, 24, 1, "High Rate")},
             {"flac/hd_sox.flac", Flac(96000, 1, 24, 1, "")},
         }},
        // ffprobe: last packet at 3.008 s (pipe); mkvinfo: last block 2.998 s
        // with a BlockDuration of 10 ms (GStreamer streamable=true).
        {"MKV",
         {UInt(kqvInfo_Duration, 3)},
         0,
         0,
         {
             {"mkv/pipe_no_duration.mkv", {UInt(kqvInfo_DurationMs, 3008)}},
             {"mkv/gst_streamable.mka", {UInt(kqvInfo_DurationMs, 3008)}},
         }},
        // An ID3v2 tag before the FLAC stream.
        {"FLAC",
         {UInt(kqvInfo_AudioSamplingRate, 44100), UInt(kqvInfo_AudioChannelCount, 2)},
         3,
         0,
         {
             // mutagen: ID3v2.4 with a cover; the Vorbis comment holds the title.
             {"flac/id3_mutagen.flac",
              {Member("title", "Vorbis Title"), Member("creator", "Id3 Artist"),
               Member("album", "Id3 Album"), Member("track", "5"), Member("picture", "yes"),
               Picture("", 0, "@flac/id3_mutagen.flac.cover.jpg")}},
             // ffmpeg's ID3v2.3 writer; no Vorbis comment at all.
             {"flac/id3_ffmpeg.flac",
              {Member("title", "Ffmpeg Id3 Title"), Member("creator", "Ffmpeg Id3 Artist"),
               Member("album", ""), Member("track", "0"), Member("picture", "no")}},
         }},
        {"MPG4",
         {},
         0,
         0,
         {
             {"mp4/aac_tags_cover.m4a",
              Mp4("audio/mp4", 1, "", 0, 0, 0, 0, "AAC_LC", 44100, 2, "DLNA.ORG_PN=AAC_ISO")},
             {"mp4/avc_bl_cif_aac.mp4", Mp4("video/mp4", 2, "AVC1", 352, 288, 66, 30, "AAC_LC",
                                            48000, 2, "DLNA.ORG_PN=AVC_MP4_BL_CIF15_AAC_520")},
             // Mono AAC-LC at 48 kHz (ffprobe: aac LC, mono) is not taken for HE-AAC v2.
             {"mp4/avc_main_sd.mp4", Mp4("video/mp4", 1, "AVC1", 720, 576, 77, 30, "AAC_LC", 48000,
                                         1, "DLNA.ORG_PN=AVC_MP4_EU")},
             {"mp4/avc_high_1080p.mp4",
              Mp4("video/mp4", 0, "AVC1", 1920, 1080, 100, 40, "", 0, 0, "DLNA.ORG_PN=AVC_MP4_EU")},
             // The sample entry's fixed 2 channels give way to the mono configuration.
             {"mp4/h263_aac.3gp", Mp4("video/3gpp", 1, "S263", 176, 144, 0, 0, "AAC_LC", 8000, 1,
                                      "DLNA.ORG_PN=MPEG4_H263_MP4_P0_L10_AAC")},
             {"mp4/fragmented.mp4", Mp4("video/mp4", 3, "AVC1", 160, 120, 100, 11, "", 0, 0, "")},
             {"mp4/quicktime.mov",
              Mp4("video/mp4", 1, "AVC1", 160, 120, 100, 11, "AAC_LC", 48000, 1, "")},
         },
         "ParserSpecsLevel",
         false,
         0},
        // The values ffprobe gives; speexenc writes -1 (unknown) for the bit rate.
        {"OGG",
         {Text(kqvInfo_AudioCodec, "SPEEX"), UInt(kqvInfo_AudioChannelCount, 1),
          Text(kqvInfo_MimeType, "audio/ogg"), Text(kqvInfo_ClassName, "item.audioItem")},
         0,
         0,
         {
             {"ogg/speex_nb_speexenc.spx",
              Plus(Speex(8000, 0, 0xFFFFFFFFu, 1, "Spx Title"), {Member("album", "Spx Album")})},
             {"ogg/speex_wb_vbr_speexenc.spx", Speex(16000, 1, 0xFFFFFFFFu, 1, "")},
             {"ogg/speex_uwb_ffmpeg.spx", Speex(32000, 2, 29600, 1, "Ff Spx")},
         }},
        // Video facts of MP4 files.
        {"MPG4",
         {Has(kqvInfo_DolbyVisionProfile, false)},
         0,
         0,
         {
             // Main 10 at level 1 (30), BT.2020/PQ in the VUI and "colr"; the
             // mastering display SEI sits in "hvcC" with the parameter sets.
             {"mp4/hevc_main10_hdr10.mp4", VideoFacts("HEVC", 2, 30, 10, 9, 16, 9, kVideo, true)},
             // libaom: seq_profile 0 (Main), seq_level_idx 0 (2.0), 8 bits.
             {"mp4/av1.mp4", VideoFacts("AV1", 0, 0, 8, kVideo, kVideo, kVideo, kVideo, false)},
             // libvpx: profile 2, level 10 (1.0), 10 bits; "vpcC" says unspecified colour.
             {"mp4/vp9_profile2.mp4",
              VideoFacts("VP9", 2, 10, 10, kVideo, kVideo, kVideo, kVideo, false)},
             // MediaInfo: Rotation 90 and 270; ffprobe: rotation -90 and 90.
             {"mp4/rotate90.mp4", VideoFacts("AVC1", 66, 11, 0, kVideo, kVideo, kVideo, 90, false)},
             {"mp4/rotate270.mov",
              VideoFacts("AVC1", 66, 11, 0, kVideo, kVideo, kVideo, 270, false)},
             // GStreamer's x265 and x264: SMPTE 170M colour in the VUI.
             {"mp4/gst_hevc.mp4", VideoFacts("HEVC", 1, 30, 8, 6, 6, 6, kVideo, false)},
             {"mp4/avc_high_1080p.mp4",
              VideoFacts("AVC1", 100, 40, 8, kVideo, kVideo, kVideo, kVideo, false)},
         }},
        // Video facts of Matroska files.
        {"MKV",
         {},
         0,
         0,
         {
             // Colour from the Colour element; ffmpeg writes no MasteringMetadata,
             // the mastering display SEI is in the CodecPrivate's arrays.
             {"mkv/hevc_main10_hdr10.mkv", VideoFacts("HEVC", 2, 30, 10, 9, 16, 9, kVideo, true)},
             {"mkv/hevc_hlg.mkv", VideoFacts("HEVC", 2, 30, 10, 9, 18, 9, kVideo, false)},
             {"mkv/av1_10bit.mkv",
              VideoFacts("AV1", 0, 0, 10, kVideo, kVideo, kVideo, kVideo, false)},
             // ffmpeg writes no VP9 CodecPrivate; mkvmerge's names profile and depth.
             {"mkv/vp9_profile2.webm",
              VideoFacts("VP9", kVideo, kVideo, 0, kVideo, kVideo, kVideo, kVideo, false)},
             {"mkv/vp9_profile2_mkvmerge.webm",
              VideoFacts("VP9", 2, kVideo, 10, kVideo, kVideo, kVideo, kVideo, false)},
             // ffprobe: display matrix rotation -90.
             {"mkv/mkvmerge_rotate90.mkv",
              VideoFacts("AVC1", 66, 11, 0, kVideo, kVideo, kVideo, 90, false)},
             {"mkv/gst_hevc_opus.mkv", VideoFacts("HEVC", 1, 30, 8, 6, 6, 6, kVideo, false)},
             // A GBR VP9 stream (ffprobe: color_space gbr).
             {"mkv/webm_vp9_opus.webm",
              VideoFacts("VP9", kVideo, kVideo, 0, kVideo, kVideo, 0, kVideo, false)},
         }},
        // Values from ffprobe and exiftool on the fixtures
        // (tests/data/asf/make.sh); bits per sample is the WAVEFORMATEX
        // field as each muxer writes it (16 from ffmpeg, 0 from asfmux),
        // durations are whole seconds of play duration less the preroll.
        {"ASF",
         {},
         0,
         0,
         {
             {"asf/ffmpeg_wmav1_22k_mono.wma",
              Asf("audio/x-ms-wma", "WMA1", 1, 22050, 16, 32000, 0, 2, "", 0, 0,
                  "DLNA.ORG_PN=WMABASE", "Test Title", "Test Artist")},
             {"asf/ffmpeg_wmav2_44k_stereo.wma",
              Asf("audio/x-ms-wma", "WMA2", 2, 44100, 16, 128000, 0, 0, "", 0, 0,
                  "DLNA.ORG_PN=WMABASE", "Test Title", "Test Artist")},
             {"asf/mutagen_cover.wma",
              Asf("audio/x-ms-wma", "WMA2", 2, 44100, 16, 128000, 0, 0, "", 0, 0,
                  "DLNA.ORG_PN=WMABASE", "Mutagen Title", "Album Artist")},
             {"asf/gst_wmav2.wma", Asf("audio/x-ms-wma", "WMA2", 2, 44100, 0, 64000, 64000, 0, "",
                                       0, 0, "DLNA.ORG_PN=WMABASE", "", "")},
             // An attached picture muxed by ffmpeg is a second stream, of video.
             // The WMV profiles are VC-1 profiles: MJPG, WMV1 and WMV2 video has none.
             {"asf/ffmpeg_attached_pic.wma", Asf("video/x-ms-wmv", "WMA2", 1, 44100, 16, 64000, 0,
                                                 0, "MJPG", 16, 16, "", "With Cover", "")},
             {"asf/ffmpeg_wmv1_wmav2.wmv", Asf("video/x-ms-wmv", "WMA2", 1, 44100, 16, 64000, 0, 0,
                                               "WMV1", 160, 120, "", "Video One", "")},
             {"asf/ffmpeg_wmv2_wmav2.wmv", Asf("video/x-ms-wmv", "WMA2", 1, 44100, 16, 64000, 0, 0,
                                               "WMV2", 160, 120, "", "", "")},
             {"asf/gst_wmv2_wmav2.wmv", Asf("video/x-ms-wmv", "WMA2", 1, 44100, 0, 64000, 64000, 0,
                                            "WMV2", 160, 120, "", "", "")},
         }},
        {"APE",
         {Text(kqvInfo_AudioCodec, "APE"), Text(kqvInfo_MimeType, "audio/x-ape"),
          Text(kqvInfo_ClassName, "item.audioItem")},
         2,
         0,
         {
             {"ape/v399_tags.ape",
              Plus(Ape(3990, 44100, 2, 16, 6914, 1123, "Ape File Title"),
                   {Member("track", "9"), Picture("", 0, "@ape/v399_tags.ape.cover.jpg")})},
             {"ape/v399_24.ape", Ape(3990, 96000, 1, 24, 500, 2304, "")},
             {"ape/v397_8bit.ape", Ape(3970, 22050, 2, 8, 26795, 66, "")},
         }},
        {"DSF",
         {UInt(kqvInfo_AudioBitsPerSample, 1), UInt(kqvInfo_Duration, 0, 99),
          Text(kqvInfo_MimeType, "audio/x-dsf"), Text(kqvInfo_ClassName, "item.audioItem")},
         3,
         0,
         {
             {"dsd/dsf64_tags.dsf",
              Dsd("DSD64", 2822400, 2, 23, "Dsf Title", "dsd/dsf64_tags.dsf.cover.jpg")},
             {"dsd/dsf128_mono.dsf", Dsd("DSD128", 5644800, 1, 17, "", nullptr)},
         }},
        {"DFF",
         {UInt(kqvInfo_AudioBitsPerSample, 1), UInt(kqvInfo_Duration, 0, 99),
          Text(kqvInfo_MimeType, "audio/x-dff"), Text(kqvInfo_ClassName, "item.audioItem")},
         3,
         0,
         {
             // The ID3 chunk wins over the edited master information.
             {"dsd/dff64_tags.dff",
              Dsd("DSD64", 2822400, 2, 12, "Id3 Dff Title", "dsd/dff64_tags.dff.cover.jpg")},
             {"dsd/dst64.dff", Dsd("DST64", 2822400, 2, 40, "", nullptr)},
         }},
        // Expected values from ffprobe for the same files.
        {"MKV",
         {},
         0,
         0,
         {
             {"mkv/h264_aac.mkv", Mkv("video/x-matroska", "item.videoItem", "AVC1", 77, 31, "AAC",
                                      1, 1, "DLNA.ORG_PN=AVC_MKV_MP_HD_AAC_MULT5")},
             {"mkv/h264_ac3.mkv", Mkv("video/x-matroska", "item.videoItem", "AVC1", 100, 40, "AC3",
                                      1, 1, "DLNA.ORG_PN=AVC_MKV_HP_HD_AC3")},
             {"mkv/h264_mp3.mkv", Mkv("video/x-matroska", "item.videoItem", "AVC1", 77, 30, "MP3",
                                      1, 1, "DLNA.ORG_PN=AVC_MKV_MP_HD_MPEG1_L3")},
             {"mkv/h264_dts.mkv", Mkv("video/x-matroska", "item.videoItem", "AVC1", 77, 40, "DTS",
                                      2, 0, "DLNA.ORG_PN=AVC_MKV_MP_HD_DTS")},
             {"mkv/mkvmerge_cover.mkv", Mkv("video/x-matroska", "item.videoItem", "AVC1", 77, 30,
                                            "MP3", 1, 1, "DLNA.ORG_PN=AVC_MKV_MP_HD_MPEG1_L3")},
             {"mkv/audio.mka",
              Mkv("audio/x-matroska", "item.audioItem", "", 0, 0, "AAC", 1, 1, "")},
             {"mkv/subtitle.mks", Mkv("application/x-matroska", "item", "", 0, 0, "", 0, 1, "")},
             {"mkv/webm_vp8_vorbis.webm",
              Mkv("video/x-matroska", "item.videoItem", "VP8", 0, 0, "VORBIS", 1, 1, "")},
             {"mkv/webm_vp9_opus.webm",
              Mkv("video/x-matroska", "item.videoItem", "VP9", 0, 0, "OPUS", 1, 1, "")},
         }},
        // exiftool: 60x45, BitsPerSample 8 8 8 (three samples count as 24).
        // The header, then one block from the first directory on.
        {"TIFF",
         {UInt(kqvInfo_Width, 60), UInt(kqvInfo_Height, 45), UInt(kqvInfo_ColorDepth, 24),
          Text(kqvInfo_MimeType, "image/tif"), Text(kqvInfo_ClassName, "item.imageItem"),
          Has(kqvInfo_DLNA, false)},
         2,
         8 + kTiffBlock,
         {{"image/big.tif", {}}, {"image/little.tif", {}}},
         nullptr,
         true},
        // The header (BigTIFF: both halves), then one block from the first
        // directory on.
        {"TIFF",
         {UInt(kqvInfo_ColorDepth, 24), Text(kqvInfo_MimeType, "image/tif")},
         3,
         16 + kTiffBlock,
         {
             {"image/orient8.tif", Tiff(60, 45, 8, 270)},     // exiftool -Orientation#=8
             {"image/im_orient3.tif", Tiff(40, 30, 3, 180)},  // ImageMagick -orient BottomRight
             {"image/bigtiff_mm.tif", Tiff(60, 45, 1, 0)},    // tiffcp -8 -B
             {"image/bigtiff_im.tif", Tiff(50, 40, 6, 90)},   // ImageMagick TIFF64
         }},
        {"RIFF",
         {},
         0,
         0,
         {
             {"avi/mpeg4_xvid_mp3.avi",
              Avi("XVID", 128, 96, 25, "MP3", 1, 22050, 1, "item.videoItem")},
             {"avi/divx_pcm_info.avi",
              Plus(Avi("DIVX", 64, 48, 25, "PCM", 1, 8000, 2, "item.videoItem"),
                   {Member("title", "Clip"), Member("creator", "Someone"), Member("genre", "Test"),
                    Text(kqvInfo_MediaReleasedDateTime, "2023;;;")})},
             {"avi/mjpeg_pcm.avi", Avi("MJPG", 32, 24, 10, "PCM", 1, 8000, 1, "item.videoItem")},
             {"avi/h264.avi", Avi("H264", 64, 48, 25, "", 0, 0, 2, "item.videoItem")},
             {"avi/audio_only_pcm.avi", Avi("", 0, 0, 0, "PCM", 1, 8000, 1, "item.audioItem")},
             {"avi/gst_mjpeg_pcm.avi",
              Avi("MJPG", 32, 24, 10, "PCM", 1, 8000, 1, "item.videoItem")},
             // A WAVE file when the RIFF parser is chosen by type.
             {"wav/pcm16_mono_16000.wav",
              {Text(kqvInfo_MimeType, "audio/wav"), Text(kqvInfo_DLNA, "DLNA.ORG_PN=LPCM_low"),
               UInt(kqvInfo_Duration, 1)}},
         }},
    };
    return kFamilies;
}

// Fixtures whose qvprobe --json output names the parser, shows these fields
// and locates the cover picture.
struct ProbeCover {
    const char* mPath;
    const char* mParser;
    std::vector<std::string> mFields;  // as qvprobe writes them
    const char* mMime;
    const char* mCover;    // the picture's own file under tests/data, or nullptr
    int64_t mOffset = -1;  // where the picture is and its size, when no file gives its bytes
    int64_t mSize = 0;
};

inline const std::vector<ProbeCover>& ProbeCovers() {
    static const std::vector<ProbeCover> kCovers = {
        {"ogg/opus_opusenc.opus", "OGG", {"\"ti\": \"Opusenc Title\""}, "image/jpeg", nullptr},
        {"flac/hd_flac.flac", "FLAC", {"\"ti\": \"High Rate\""}, "image/jpeg", "flac/cover.jpg"},
        {"mkv/tags_at_end.mkv", "MKV", {}, "image/jpeg", "mkv/cover.jpg"},
        {"mp3/v24_tdrc.mp3",
         "MP3",
         {"\"ti\": \"FF Title\"", "\"ge\": \"Pop\"", "\"da\": \"2009;;;\"", "\"sf\": 44100",
          "\"cn\": \"item.audioItem\"", "\"track\": 5", "\"disc\": 1"},
         "image/png",
         nullptr,
         182,
         83},
    };
    return kCovers;
}

}  // namespace fixture
