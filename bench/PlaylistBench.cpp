/*
 * Registers three benchmarks per playlist: M3UParser from memory, M3UParser from the file, and a
 * std::getline loop over the file. Registration loads each playlist into memory and binds it to a
 * reading function; when the benchmark runs, Measure calls that function once for the counters and
 * then again in the timed loop. Each reading function returns a ReadRun, and one without entries
 * fails the benchmark. The parser's byte and call counts come from its stream, those of getline
 * from the process's own I/O counters.
 */
#include "bench/PlaylistBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "bench/HeapCounter.h"
#include "bench/ProcIO.h"
#include "platform/streams/qvFileStream.h"
#include "platform/streams/qvMemoryStream.h"
#include "playlist/M3UParser.h"

namespace {

struct Playlist {
    std::string mPath;
    std::string mName;
    std::vector<uint8_t> mBytes;
};

struct ReadRun {
    bool mfOk = false;
    uint64_t mEntries = 0;
    uint64_t mBytesRead = 0;  // from our stream's counters; 0 for getline
    uint64_t mReads = 0;
};

bool CountEntry(PlaylistParserEntry* aEntry, void* aUserData) {
    // Keeps the compiler from dropping the use of the URI, which nothing else here reads.
    benchmark::DoNotOptimize(aEntry->mURI.CStr());
    ++*static_cast<uint64_t*>(aUserData);
    return false;
}

ReadRun ParseAllFrom(qvStream& aStream) {
    ReadRun run;
    // Leaves out reads made before the parse, such as during opening.
    aStream.ResetCounters();
    M3UParser parser(&aStream);
    parser.ParseAll(CountEntry, &run.mEntries);
    run.mfOk = run.mEntries > 0;
    run.mBytesRead = aStream.GetBytesRead();
    run.mReads = aStream.GetReadCount();
    return run;
}

ReadRun ParseAllFromMemory(const Playlist& aPlaylist) {
    qvMemoryStream stream(aPlaylist.mBytes.data(), aPlaylist.mBytes.size(),
                          aPlaylist.mPath.c_str());
    return ParseAllFrom(stream);
}

ReadRun ParseAllFromFile(const Playlist& aPlaylist) {
    qvFileStream stream;
    if (!stream.Open(aPlaylist.mPath.c_str())) return ReadRun();
    return ParseAllFrom(stream);
}

// The floor: every line read into a string, the entry lines counted.
ReadRun GetlineFromFile(const Playlist& aPlaylist) {
    ReadRun run;
    std::ifstream in(aPlaylist.mPath, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // getline removes the line feed but not a carriage return, so an empty line of a CRLF file
        // arrives as "\r".
        if (!line.empty() && line[0] != '#' && line != "\r") ++run.mEntries;
    }
    run.mfOk = run.mEntries > 0;
    return run;
}

// As qvBench.cpp measures a parse: one untimed run gives the counters, the
// timed loop repeats it; afFromSystem counts the process's read system calls.
void Measure(benchmark::State& aState, const std::function<ReadRun()>& aRead, const char* aLabel,
             bool afFromSystem) {
    ProcIOMeter meter;
    meter.Start();
    // The peak is started last and read first, so the meter's own work stays outside it.
    qvHeap::BeginPeak();
    ReadRun first = aRead();
    size_t peak = qvHeap::PeakSinceBegin();
    uint64_t systemBytes = 0, systemCalls = 0;
    // For our streams the meter is not consulted and measured is true. Otherwise it is false when
    // the process counters cannot be read, and the two read counters are then left out instead of
    // shown as 0.
    bool measured = !afFromSystem || meter.Stop(systemBytes, systemCalls);
    // Tested before the timed loop, so a playlist that cannot be opened or has no entries gives an
    // error and not a very fast time.
    if (!first.mfOk) {
        aState.SkipWithError("no entry read");
        return;
    }
    aState.SetLabel(aLabel);
    for (auto _ : aState) benchmark::DoNotOptimize(aRead());
    if (measured) {
        aState.counters["bytes_read"] =
            static_cast<double>(afFromSystem ? systemBytes : first.mBytesRead);
        aState.counters["read_calls"] =
            static_cast<double>(afFromSystem ? systemCalls : first.mReads);
    }
    aState.counters["entries"] = static_cast<double>(first.mEntries);
    aState.counters["peak_heap"] = static_cast<double>(peak);
}

void Add(const std::string& aName, std::function<ReadRun()> aRead, const char* aLabel,
         bool afFromSystem) {
    // The lambda runs long after this function returns, so it captures by copy. The label is
    // copied as a pointer only and must stay valid; the callers pass string literals.
    benchmark::RegisterBenchmark(aName.c_str(), [aRead, aLabel,
                                                 afFromSystem](benchmark::State& aState) {
        Measure(aState, aRead, aLabel, afFromSystem);
    })->Unit(benchmark::kMillisecond);
}

}  // namespace

int RegisterPlaylistBenchmarks(const std::string& aDir, const std::string& aPrefix) {
    namespace fs = std::filesystem;
    // Kept for the whole run: the benchmarks hold pointers to them.
    static std::vector<std::unique_ptr<Playlist>> sPlaylists;
    std::error_code error;
    std::vector<fs::path> paths;
    // With an error code, a directory that cannot be opened gives an empty range instead of an
    // exception, and the function returns 0.
    for (const fs::directory_entry& entry : fs::directory_iterator(aDir, error)) {
        std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".m3u" || extension == ".m3u8"))
            paths.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the benchmarks in the same order from run to
    // run.
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        auto playlist = std::make_unique<Playlist>();
        playlist->mPath = path.string();
        playlist->mName = aPrefix + path.filename().string();
        std::ifstream in(path, std::ios::binary);
        playlist->mBytes.assign(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
        // Points at the Playlist itself, not at a vector element, so it stays valid when the
        // vector grows and when the unique_ptr is moved into it below.
        const Playlist* p = playlist.get();
        Add(
            "m3u/mem/" + p->mName, [p] { return ParseAllFromMemory(*p); }, "M3UParser::ParseAll",
            false);
        Add(
            "m3u/file/" + p->mName, [p] { return ParseAllFromFile(*p); }, "M3UParser::ParseAll",
            false);
        // An ifstream has no counters of ours, so its reads are taken from the system's.
        Add(
            "getline/file/" + p->mName, [p] { return GetlineFromFile(*p); }, "std::getline", true);
        sPlaylists.push_back(std::move(playlist));
    }
    // Playlists, not benchmarks: 2 files give 2, with 6 benchmarks registered.
    return static_cast<int>(paths.size());
}
