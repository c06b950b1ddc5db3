// Parse time per file over the committed fixtures, and over the large files
// made at bench time when a folder of them is given, from memory and from the
// file, with bytes read, read calls and peak heap per parse as counters; the
// peers go through the same files when the build has them. The large folder's
// playlists are timed through the playlist reader (bench/PlaylistBench.cpp).
//
//   qvbench [--qv_table] [--qv_data=DIR] [--qv_large=DIR] [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/DLNABench.h"
#include "bench/HeapCounter.h"
#include "bench/Peers.h"
#include "bench/PhysicalMinimum.h"
#include "bench/PlaylistBench.h"
#include "bench/ProcIO.h"
#include "bench/TableReporter.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvFileMediaStream.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"

namespace {

constexpr Peer sPeers[] = {
#ifdef QV_BENCH_AVFORMAT
    {"avformat", Avformat_ParseMemory, Avformat_ParseFile},
#endif
#ifdef QV_BENCH_MEDIAINFO
    {"mediainfo", MediaInfo_ParseMemory, MediaInfo_ParseFile},
#endif
    {nullptr, nullptr, nullptr},
};

struct Fixture {
    std::string mPath;  // as opened
    std::string mName;  // relative to the data folder
    std::string mType;  // the parser that reads it
    std::vector<uint8_t> mBytes;
    bool mfFileOnly = false;  // too large to hold in memory: file rows only
    double mMinimum = -1;     // the physical minimum, -1 when no rule covers it
};

// As a media server asks: the parser chosen by type, "HandleWavAsPCM" on.
PeerRun ParseOurs(qvMediaParserStream& aStream, const Fixture& aFixture) {
    qvPropertyList properties;
    properties.SetUInt32("HandleWavAsPCM", 1);
    qvParseRequest request;
    request.mPath = aFixture.mPath.c_str();
    request.mForcedType = aFixture.mType.empty() ? nullptr : aFixture.mType.c_str();
    request.mProperties = &properties;
    aStream.ResetCounters();
    qvParseResult result = qvParserRegistry_Parse(aStream, request);
    PeerRun run;
    run.mfOk = result.mInfo != nullptr;
    run.mBytesRead = aStream.GetBytesRead();
    run.mReads = aStream.GetReadCount();
    delete result.mInfo;
    return run;
}

PeerRun OursFromMemory(const Fixture& aFixture) {
    qvMemoryMediaStream stream(aFixture.mBytes.data(), aFixture.mBytes.size(), true,
                               aFixture.mPath.c_str());
    return ParseOurs(stream, aFixture);
}

PeerRun OursFromFile(const Fixture& aFixture) {
    qvFileMediaStream stream;
    if (!stream.Open(aFixture.mPath.c_str())) return PeerRun();
    return ParseOurs(stream, aFixture);
}

void SetCounters(benchmark::State& aState, double aBytes, double aReads, size_t aPeakHeap,
                 double aMinimum) {
    if (aMinimum > 0) aState.counters["minimum"] = aMinimum;
    if (aBytes >= 0) aState.counters["bytes_read"] = aBytes;
    if (aReads >= 0) aState.counters["read_calls"] = aReads;
    aState.counters["peak_heap"] = static_cast<double>(aPeakHeap);
}

// One untimed parse gives the counters; the timed loop repeats it. Reads are
// counted by the parse's own I/O callbacks, or else, for a peer reading the
// file itself, from the process's read system calls.
void Measure(benchmark::State& aState, const Fixture& aFixture,
             const std::function<PeerRun()>& aParse, bool afFromSystem) {
    ProcIOMeter meter;
    meter.Start();
    qvHeap::BeginPeak();
    PeerRun first = aParse();
    size_t peak = qvHeap::PeakSinceBegin();
    uint64_t systemBytes = 0, systemCalls = 0;
    bool measured = !afFromSystem || meter.Stop(systemBytes, systemCalls);
    if (!first.mfOk) {
        aState.SkipWithError("not recognised");
        return;
    }
    aState.SetLabel(aFixture.mType);
    for (auto _ : aState) benchmark::DoNotOptimize(aParse());
    double bytes = static_cast<double>(afFromSystem ? systemBytes : first.mBytesRead);
    double reads = static_cast<double>(afFromSystem ? systemCalls : first.mReads);
    SetCounters(aState, measured ? bytes : -1, measured ? reads : -1, peak, aFixture.mMinimum);
}

bool IsFixture(const std::filesystem::path& aPath) {
    static const char* const kSkipped[] = {".sh", ".txt", ".md", ".json", ".py"};
    std::string extension = aPath.extension().string();
    for (const char* skipped : kSkipped) {
        if (extension == skipped) return false;
    }
    return true;
}

// Every file under aDir up to aMaxSize bytes that one of our parsers reads, in
// name order, added to aFixtures with its name prefixed by aPrefix. With
// afKeepUnread (the large files) a larger one is added too, not held in
// memory: it gets file rows only; and the files none of ours reads are added
// too, with no type: their rows show the peers beside "not recognised" (a
// large input made for a parser still to come).
void LoadFixtures(const std::string& aDir, const std::string& aPrefix, uintmax_t aMaxSize,
                  bool afKeepUnread, std::vector<std::unique_ptr<Fixture>>& aFixtures) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(aDir, error)) return;
    std::vector<fs::path> paths;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(aDir, error)) {
        if (entry.is_regular_file() && IsFixture(entry.path()) &&
            (afKeepUnread || entry.file_size() <= aMaxSize))
            paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        auto fixture = std::make_unique<Fixture>();
        fixture->mPath = path.string();
        fixture->mName = aPrefix + fs::relative(path, aDir).generic_string();
        fixture->mfFileOnly = fs::file_size(path, error) > aMaxSize;
        fixture->mMinimum = PhysicalMinimum(fixture->mPath);
        qvParseRequest request;
        request.mPath = fixture->mPath.c_str();
        qvParseResult result;
        if (fixture->mfFileOnly) {
            qvFileMediaStream stream;
            if (stream.Open(fixture->mPath.c_str()))
                result = qvParserRegistry_Parse(stream, request);
        } else {
            std::ifstream in(path, std::ios::binary);
            fixture->mBytes.assign(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
            qvMemoryMediaStream stream(fixture->mBytes.data(), fixture->mBytes.size(), true,
                                       fixture->mPath.c_str());
            result = qvParserRegistry_Parse(stream, request);
        }
        if (!result.mInfo && !afKeepUnread) continue;
        if (result.mInfo) fixture->mType = result.mType.CStr();
        delete result.mInfo;
        aFixtures.push_back(std::move(fixture));
    }
}

void Add(const std::string& aName, const Fixture& aFixture, std::function<PeerRun()> aParse,
         bool afFromSystem) {
    const Fixture* fixture = &aFixture;
    benchmark::RegisterBenchmark(aName.c_str(), [fixture, aParse,
                                                 afFromSystem](benchmark::State& aState) {
        Measure(aState, *fixture, aParse, afFromSystem);
    })->Unit(benchmark::kMicrosecond);
}

// Names are "tool/source/file", as the table reporter reads them.
void Register(const Fixture& aFixture) {
    const Fixture* fixture = &aFixture;
    if (!aFixture.mfFileOnly)
        Add(
            "qv/mem/" + aFixture.mName, aFixture, [fixture] { return OursFromMemory(*fixture); },
            false);
    Add(
        "qv/file/" + aFixture.mName, aFixture, [fixture] { return OursFromFile(*fixture); }, false);
    for (const Peer* peer = sPeers; peer->mName; ++peer) {
        std::string name = peer->mName;
        if (!aFixture.mfFileOnly)
            Add(
                name + "/mem/" + aFixture.mName, aFixture,
                [fixture, peer] { return peer->mParseMemory(fixture->mBytes, fixture->mPath); },
                false);
        Add(
            name + "/file/" + aFixture.mName, aFixture,
            [fixture, peer] { return peer->mParseFile(fixture->mPath); }, true);
    }
}

// Takes our own options out of argv before Google Benchmark sees it.
bool TakeOption(int& aArgc, char** aArgv, const char* aName, std::string* aValue) {
    size_t length = std::strlen(aName);
    for (int i = 1; i < aArgc; ++i) {
        const char* arg = aArgv[i];
        bool bare = std::strcmp(arg, aName) == 0;
        bool valued = aValue && std::strncmp(arg, aName, length) == 0 && arg[length] == '=';
        if (!bare && !valued) continue;
        if (valued) *aValue = arg + length + 1;
        for (int j = i; j + 1 < aArgc; ++j) aArgv[j] = aArgv[j + 1];
        --aArgc;
        return true;
    }
    return false;
}

}  // namespace

const Peer* Peers() {
    return sPeers;
}

int main(int argc, char** argv) {
    std::string dataDir = QV_BENCH_DATA_DIR;
    bool table = TakeOption(argc, argv, "--qv_table", nullptr);
    TakeOption(argc, argv, "--qv_data", &dataDir);
    std::string largeDir;
    TakeOption(argc, argv, "--qv_large", &largeDir);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    std::vector<std::unique_ptr<Fixture>> fixtures;
    LoadFixtures(dataDir, "", 64u * 1024 * 1024, false, fixtures);
    if (fixtures.empty()) {
        std::fprintf(stderr, "qvbench: no file under %s is read by our parsers\n", dataDir.c_str());
        return 1;
    }
    if (!largeDir.empty()) {
        // The large files up to 512 MB are read into memory too, for the
        // memory rows; the sparse ones beyond get file rows only.
        size_t before = fixtures.size();
        LoadFixtures(largeDir, "large/", 512u * 1024 * 1024, true, fixtures);
        int playlists = RegisterPlaylistBenchmarks(largeDir, "large/");
        if (fixtures.size() == before && playlists == 0)
            std::fprintf(stderr, "qvbench: no large file under %s\n", largeDir.c_str());
    }
    for (const auto& fixture : fixtures) Register(*fixture);
    RegisterDLNABenchmarks();

    size_t ran;
    if (table) {
        std::vector<std::string> peers;
        for (const Peer* peer = sPeers; peer->mName; ++peer) peers.push_back(peer->mName);
        TableReporter reporter(peers);
        ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        ran = benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    if (ran == 0) {
        std::fprintf(stderr, "qvbench: no benchmark matched\n");
        return 1;
    }
    return 0;
}
