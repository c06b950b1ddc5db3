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

// The fixture's folder under tests/data ("" for a file at the top).
// The fixture's folder under tests/data; "top" for the files beside them
// (scripts that serve every folder).
inline std::string FolderOf(const Fixture& aFixture) {
    size_t slash = aFixture.mPath.find('/');
    return slash == std::string::npos ? std::string("top") : aFixture.mPath.substr(0, slash);
}
