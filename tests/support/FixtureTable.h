// Every real file under tests/data with the parsers that must take it: the
// recognition and truncation tables run over this one list, so a fixture
// added to tests/data is checked against every parser without a new loop.
#pragma once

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
};

// The parsers that take a file with this extension. A JPEG is also a valid
// JPS and MPO file (those differ only in what the framework calls them); a
// WAVE file is also read by the RIFF parser when it is chosen by type.
inline std::set<std::string> ExpectedParsers(const std::string& aExtension) {
    static const struct {
        const char* mExtensions;
        std::set<std::string> mParsers;
    } kTable[] = {
        {".wav", {"WAV", "RIFF"}},
        {".mp3", {"MP3"}},
        {".jpg", {"JPEG", "JPS", "MPO"}},
        {".png", {"PNG"}},
        {".gif", {"GIF"}},
        {".bmp", {"BMP"}},
        {".tif", {"TIFF"}},
        {".mp4 .m4a .3gp .mov", {"MPG4"}},
        {".mkv .mka .mks .webm", {"MKV"}},
        {".avi", {"RIFF"}},
        {".ogg .oga .ogv .opus", {"OGG"}},
        {".flac", {"FLAC"}},
        {".wma .wmv .asf", {"ASF"}},
        {".mp2 .mp1 .mpa", {"MPEGA"}},
        {".aac", {"AAC"}},
        {".ac3 .eac3", {"AC3"}},
        {".m2v .m1v .mpv", {"MPEGV"}},
        {".ts .m2ts", {"MPEGTS"}},
        {".mpg .vob", {"MPEGPS"}},
        {".dtshd", {"DTS"}},
        {".elf", {"ELF"}},
        {".exe", {"EXE"}},
        {".zip", {"ZIP"}},
        // The INI reader opens its file by path, which a memory stream has not.
        {".ini", {}},
        {".m3u .m3u8", {}},  // playlists have a reader of their own
    };
    for (const auto& row : kTable) {
        std::string list = std::string(" ") + row.mExtensions + " ";
        if (list.find(" " + aExtension + " ") != std::string::npos) return row.mParsers;
    }
    return {};
}

inline std::vector<Fixture> AllFixtures() {
    std::vector<Fixture> fixtures;
    const std::filesystem::path root(QV_TEST_DATA_DIR);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = entry.path().extension().string();
        if (ext == ".sh" || ext == ".txt" || ext == ".md" || ext == ".json" || ext == ".bin")
            continue;
        if (entry.file_size() > (1u << 20)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        Fixture fixture;
        fixture.mPath = std::filesystem::relative(entry.path(), root).string();
        fixture.mBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        fixture.mParsers = ExpectedParsers(ext);
        fixtures.push_back(std::move(fixture));
    }
    return fixtures;
}
