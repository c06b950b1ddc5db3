// `qvprobe scan`: the walk feeds a queue, workers parse the files with one
// parser object per file, and the results are written as they finish or,
// with --sort, in path order at the end.
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <utility>

#include "misc/qvSubtitle_SideFiles.h"
#include "platform/log/qvLog.h"
#include "tools/qvprobe/Commands.h"
#include "tools/qvprobe/Options.h"
#include "tools/qvprobe/Probe.h"
#include "tools/qvprobe/ScanBuffer.h"
#if QV_HAVE_SQLITE
#include "tools/qvprobe/ScanDb.h"
#endif
#include "tools/qvprobe/ScanProgress.h"
#include "tools/qvprobe/ScanReport.h"
#include "tools/qvprobe/ScanSummary.h"
#include "tools/qvprobe/ScanWalk.h"

namespace {

// Paths found but not yet taken by a worker: the walk waits while this many
// are queued, so a walk far ahead of the parsers holds no more.
constexpr size_t kScanQueueDepth = 4096;

class WorkQueue {
  public:
    void Push(std::string aPath) {
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mRoom.wait(lock, [this] { return mPaths.size() < kScanQueueDepth; });
            mPaths.push_back(std::move(aPath));
        }
        mReady.notify_one();
    }

    void Close() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mfClosed = true;
        }
        mReady.notify_all();
    }

    // False once the queue is closed and empty.
    bool Pop(std::string& aPath) {
        std::unique_lock<std::mutex> lock(mMutex);
        mReady.wait(lock, [this] { return mfClosed || !mPaths.empty(); });
        if (mPaths.empty()) return false;
        aPath = std::move(mPaths.front());
        mPaths.pop_front();
        lock.unlock();
        mRoom.notify_one();
        return true;
    }

  private:
    std::mutex mMutex;
    std::condition_variable mReady;
    std::condition_variable mRoom;
    std::deque<std::string> mPaths;
    bool mfClosed = false;
};

// An output file that is closed on every path out of RunScan.
struct OutputFile {
    FILE* mFile = nullptr;
    bool mfOwned = false;
    ~OutputFile() {
        if (mfOwned && mFile) std::fclose(mFile);
    }
    bool Open(const std::string& aPath, FILE* aDefault, std::string& aError) {
        if (aPath.empty()) {
            mFile = aDefault;
            return true;
        }
        mFile = std::fopen(aPath.c_str(), "w");
        if (!mFile) {
            aError = "cannot write " + aPath + ": " + std::strerror(errno);
            return false;
        }
        mfOwned = true;
        return true;
    }
    void Identify(ScanWalkOptions& aWalk) const {
        struct stat info;
        if (mfOwned && ::fstat(::fileno(mFile), &info) == 0)
            aWalk.mOwnFiles.push_back({info.st_dev, info.st_ino});
    }
    // False when anything written was lost.
    bool Close() {
        bool ok = std::fflush(mFile) == 0 && !std::ferror(mFile);
        if (mfOwned) ok = std::fclose(mFile) == 0 && ok;
        mFile = nullptr;
        return ok;
    }
};

// The lines held back by --sort wait in an unnamed temporary file, so that a
// collection of a million files costs memory for its paths only.
class SortSpool {
  public:
    ~SortSpool() {
        if (mFile) std::fclose(mFile);
    }

    // False when the line could not be kept; may throw when memory runs out,
    // leaving the spool as it was.
    bool Add(const std::string& aPath, ScanBuffer& aLine) {
        if (!mFile) mFile = std::tmpfile();
        if (!mFile) return false;
        mLines.push_back({aPath, mSize, aLine.Size()});
        // A line that failed half-way is written over by the next.
        if (::fseeko(mFile, static_cast<off_t>(mSize), SEEK_SET) != 0 || !aLine.CopyTo(mFile)) {
            mLines.pop_back();
            return false;
        }
        mSize += aLine.Size();
        return true;
    }

    // Writes every line in path order; false when the spool could not be read back.
    bool WriteAll(FILE* aOut) {
        if (mLines.empty()) return true;
        std::sort(mLines.begin(), mLines.end(),
                  [](const Line& a, const Line& b) { return a.mPath < b.mPath; });
        if (std::fflush(mFile) != 0) return false;
        for (const Line& line : mLines) {
            if (!CopyFileRange(mFile, line.mOffset, line.mSize, aOut)) return false;
        }
        return true;
    }

  private:
    struct Line {
        std::string mPath;
        qvuint64 mOffset;
        qvuint64 mSize;
    };
    FILE* mFile = nullptr;
    qvuint64 mSize = 0;
    std::vector<Line> mLines;
};

class ScanRun : public ScanWalkSink {
  public:
    // aShared, when given, is the bar on the terminal that aOut also writes to.
    ScanRun(const CliOptions& aOptions, FILE* aOut, ScanCounters& aCounters, ScanProgress* aShared)
        : mOptions(aOptions), mOut(aOut), mCounters(aCounters), mShared(aShared) {
        if (!aOptions.mScan.mReport.empty()) mSummary.KeepFileLists();
    }

    void OnFile(const std::string& aPath) override {
        // Subtitle files belong to the video beside them: its record lists them.
        if (qvSubtitle_IsSideFileName(aPath.substr(aPath.rfind('/') + 1).c_str())) {
            OnSkipped(aPath, "subtitle file");
            return;
        }
        try {
#if QV_HAVE_SQLITE
            if (mDb) {
                ScanDbFacts facts;
                // Unchanged since the index was written: not parsed again.
                if (ScanDbFactsOf(aPath, facts) &&
                    mDb->Check(aPath, facts) == ScanDb::kChange_Unchanged)
                    return;
            }
#endif
            mQueue.Push(aPath);
        } catch (...) {
            OnUnreadable(aPath, ToolFailureReason());
            return;
        }
        ++mCounters.mFound;
    }

    void OnUnreadable(const std::string& aPath, const std::string& aReason) override {
        ++mCounters.mFound;
        ProbeOutcome outcome;
        outcome.mStatus = kProbe_Unreadable;
        outcome.mError = aReason;
        ScanBuffer line;
        JsonRenderer(line).Failure(aPath, aReason, nullptr);
        Record(aPath, outcome, line);
    }

    void OnSkipped(const std::string& aPath, const std::string& aReason) override {
        std::lock_guard<std::mutex> lock(mMutex);
        try {
            mSummary.AddSkipped(aPath, aReason);
        } catch (...) {
            mfLost = true;
        }
    }

    void Work() {
        // Each worker has its own properties and settings: no parser call
        // shares anything with another.
        ProbeOptions probe = mOptions.mProbe;
        ScanBuffer line;
        JsonRenderer renderer(line);
        std::string path;
        while (mQueue.Pop(path)) {
            Record(path, Describe(path, probe, renderer, line), line);
            line.Clear();
        }
    }

    // What went wrong with the tool on one file (memory running out, say) or
    // with keeping its line is that file's failure: the part written so far
    // is dropped and the scan goes on.
    static ProbeOutcome Describe(const std::string& aPath, const ProbeOptions& aProbe,
                                 JsonRenderer& aRenderer, ScanBuffer& aLine) {
        std::string reason;
        try {
            ProbeOutcome outcome = ProbeFile(aPath, aProbe, aRenderer);
            if (!aLine.Failed()) return outcome;
            reason = "output too large to keep";
        } catch (...) {
            reason = ToolFailureReason();
        }
        aLine.Clear();
        return ToolFailure(aPath, reason, aRenderer);
    }

    void CloseQueue() { mQueue.Close(); }

    // Writes the lines held back by --sort once every worker has ended; false
    // when some were lost.
    bool WriteSorted() { return mSpool.WriteAll(mOut) && !mfSpoolFailed; }
    // Whether some file's line or count could not be kept even as a failure.
    bool Lost() const {
        return mfLost;
    }
#if QV_HAVE_SQLITE
    void UseDb(ScanDb* aDb) {
        mDb = aDb;
    }
    const std::string& DbError() const {
        return mDbError;
    }
#endif

    ScanSummary& Summary() { return mSummary; }

  private:
    // Memory running out while a file's line is kept makes the line that
    // failure's, and the scan goes on.
    void Record(const std::string& aPath, const ProbeOutcome& aOutcome, ScanBuffer& aLine) {
        mCounters.mBytesRead += aOutcome.mBytesRead;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            const ProbeOutcome* outcome = &aOutcome;
            ProbeOutcome failure;
            try {
                KeepLine(aPath, aLine);
            } catch (...) {
                failure = KeepFailureLine(aPath, ToolFailureReason());
                outcome = &failure;
            }
            try {
                mSummary.Add(aPath, *outcome);
            } catch (...) {
                mfLost = true;
            }
            KeepRow(aPath, *outcome, outcome == &aOutcome ? &aLine : nullptr);
        }
        ++mCounters.mDone;
    }

    // The file's row in the index, with its line when it is small enough.
    void KeepRow(const std::string& aPath, const ProbeOutcome& aOutcome, ScanBuffer* aLine) {
#if QV_HAVE_SQLITE
        if (!mDb || !mDbError.empty()) return;
        try {
            ScanDbFacts facts;
            ScanDbFactsOf(aPath, facts);
            std::string json;
            if (aLine && aLine->Size() <= kScanDbMaxJson) json = aLine->Text();
            while (!json.empty() && json.back() == '\n') json.pop_back();
            mDb->Put(aPath, facts, aOutcome, json, mDbError);
        } catch (...) {
            mDbError = ToolFailureReason();
        }
#else
        (void)aPath;
        (void)aOutcome;
        (void)aLine;
#endif
    }

    void KeepLine(const std::string& aPath, ScanBuffer& aLine) {
        if (!mOptions.mScan.mfSort) {
            WriteLine(aLine);
            return;
        }
        if (!mSpool.Add(aPath, aLine)) mfSpoolFailed = true;
    }

    ProbeOutcome KeepFailureLine(const std::string& aPath, const std::string& aReason) {
        try {
            ScanBuffer line;
            JsonRenderer renderer(line);
            ProbeOutcome outcome = ToolFailure(aPath, aReason, renderer);
            KeepLine(aPath, line);
            return outcome;
        } catch (...) {
            mfLost = true;
        }
        ProbeOutcome outcome;
        outcome.mStatus = kProbe_Unreadable;
        return outcome;
    }

    void WriteLine(ScanBuffer& aLine) {
        if (mShared) {
            mShared->WriteLine(aLine.Text().c_str(), mOut);
            return;
        }
        aLine.CopyTo(mOut);
    }

    const CliOptions& mOptions;
    FILE* mOut;
    ScanCounters& mCounters;
    ScanProgress* mShared;
    WorkQueue mQueue;
    std::mutex mMutex;
    ScanSummary mSummary;
    SortSpool mSpool;
    bool mfSpoolFailed = false;
    bool mfLost = false;
#if QV_HAVE_SQLITE
    ScanDb* mDb = nullptr;
    std::string mDbError;
#endif
};

// Under a cap on the address space, the workers' stacks (8 MiB reserved each
// by default) would take most of it: they get kCappedWorkerStack each then.
constexpr size_t kCappedWorkerStack = 2u << 20;

bool AddressSpaceCapped() {
    struct rlimit limit;
    return ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

void* RunWorker(void* aRun) {
    static_cast<ScanRun*>(aRun)->Work();
    return nullptr;
}

// Starts up to aJobs workers; fewer when the system refuses more threads
// (the ones started do all the work).
std::vector<pthread_t> StartWorkers(unsigned aJobs, ScanRun& aRun) {
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    if (AddressSpaceCapped()) ::pthread_attr_setstacksize(&attributes, kCappedWorkerStack);
    std::vector<pthread_t> workers;
    workers.reserve(aJobs);
    for (unsigned i = 0; i < aJobs; ++i) {
        pthread_t thread;
        if (::pthread_create(&thread, &attributes, RunWorker, &aRun) != 0) break;
        workers.push_back(thread);
    }
    ::pthread_attr_destroy(&attributes);
    return workers;
}

ScanProgress::Mode ProgressMode(const ScanSettings& aOptions) {
    if (aOptions.mfQuiet) return ScanProgress::kMode_None;
    if (::isatty(STDERR_FILENO)) return ScanProgress::kMode_Bar;
    return aOptions.mfProgress ? ScanProgress::kMode_Lines : ScanProgress::kMode_None;
}

const char* LevelName(int aLevel) {
    static constexpr const char* kNames[] = {"debug", "error", "warning", "info", "debug"};
    return aLevel >= 0 && aLevel <= kqvLogLevel_Debug ? kNames[aLevel] : "debug";
}

// The library's messages go through the display so that they do not land in
// the middle of the bar.
void LogThroughProgress(int aLevel, int aModule, const char* aFile, int aLine, const char* aText,
                        void* aContext) {
    const char* slash = aFile ? std::strrchr(aFile, '/') : nullptr;
    const char* base = slash ? slash + 1 : (aFile ? aFile : "");
    char line[1200];
    std::snprintf(line, sizeof line, "[%s %d] %s:%d: %s", LevelName(aLevel), aModule, base, aLine,
                  aText);
    static_cast<ScanProgress*>(aContext)->WriteLine(line);
}

// Under a cap on the address space (ulimit -v), glibc's per-thread heaps (64
// MiB reserved each on 64-bit systems) cannot be reserved, and each failed
// attempt is retried on every allocation: the workers share one heap then.
void FitHeapsToAddressCap() {
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
    if (AddressSpaceCapped()) ::mallopt(M_ARENA_MAX, 1);
#endif
}

double SecondsSince(std::chrono::steady_clock::time_point aStart) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - aStart).count();
}

int Fail(const std::string& aError) {
    std::fprintf(stderr, "qvprobe scan: %s\n", aError.c_str());
    return kExit_Usage;
}

#if QV_HAVE_SQLITE
// The index and SQLite's files beside it are never parsed.
void IdentifyDb(const std::string& aPath, ScanWalkOptions& aWalk) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        struct stat info;
        if (::stat((aPath + suffix).c_str(), &info) == 0)
            aWalk.mOwnFiles.push_back({info.st_dev, info.st_ino});
    }
}

// A line for each file whose row was removed, in path order.
void WriteRemoved(std::vector<std::string>& aRemoved, FILE* aOut) {
    std::sort(aRemoved.begin(), aRemoved.end());
    for (const std::string& path : aRemoved) {
        JsonWriter json;
        json.BeginObject();
        WriteJsonPath(json, "file", "filePath", path);
        json.Key("removed").Bool(true).EndObject();
        std::string line = json.Text() + "\n";
        std::fwrite(line.data(), 1, line.size(), aOut);
    }
}
#endif

}  // namespace

int RunScan(int aArgc, char** aArgv) {
    CliOptions options;
    std::string error;
    if (!ParseCommandLine(kCommand_Scan, aArgc, aArgv, options, error))
        return Fail(error + " (try --help)");
    if (options.mfHelp) {
        std::fputs(ScanUsageText(), stdout);
        return kExit_Ok;
    }
    ApplyOptions(options);
    options.mProbe.mfFileFacts = true;
    FitHeapsToAddressCap();
    ScanSettings& scan = options.mScan;
    OutputFile out, summaryFile, reportFile;
    if (!out.Open(scan.mOutput, stdout, error)) return Fail(error);
    if (!scan.mSummary.empty() && !summaryFile.Open(scan.mSummary, nullptr, error))
        return Fail(error);
    if (!scan.mReport.empty() && !reportFile.Open(scan.mReport, nullptr, error)) return Fail(error);

    out.Identify(scan.mWalk);
    summaryFile.Identify(scan.mWalk);
    reportFile.Identify(scan.mWalk);
#if QV_HAVE_SQLITE
    ScanDb db;
    if (!scan.mDb.empty()) {
        if (!db.Open(scan.mDb, error)) return Fail(error);
        IdentifyDb(scan.mDb, scan.mWalk);
    }
#else
    if (!scan.mDb.empty()) return Fail("--db: this qvprobe was built without SQLite");
#endif
    ScanCounters counters;
    ScanProgress progress(ProgressMode(scan), counters);
    bool routeLog = ProgressMode(scan) == ScanProgress::kMode_Bar;
    bool sharedTerminal = routeLog && scan.mOutput.empty() && ::isatty(STDOUT_FILENO);
    ScanRun run(options, out.mFile, counters, sharedTerminal ? &progress : nullptr);
#if QV_HAVE_SQLITE
    if (!scan.mDb.empty()) run.UseDb(&db);
#endif
    if (routeLog) qvLog_SetSink(LogThroughProgress, &progress);
    auto start = std::chrono::steady_clock::now();
    run.Summary().SetOrigin(options.mFiles, static_cast<qvint64>(std::time(nullptr)),
                            QVPARSERS_VERSION);
    progress.Start();
    std::vector<pthread_t> workers = StartWorkers(scan.mJobs, run);
    if (workers.empty()) {
        progress.Stop();
        if (routeLog) qvLog_SetSink(nullptr, nullptr);
        return Fail("cannot start a worker thread");
    }
    if (workers.size() < scan.mJobs) {
        std::string note = "qvprobe scan: " + std::to_string(workers.size()) + " of " +
                           std::to_string(scan.mJobs) + " workers started";
        progress.WriteLine(note.c_str());
        scan.mJobs = static_cast<unsigned>(workers.size());
    }
    ScanWalkCounts walk = WalkScanRoots(options.mFiles, scan.mWalk, run);
    counters.mfWalkDone = true;
    run.CloseQueue();
    for (pthread_t worker : workers) ::pthread_join(worker, nullptr);
    double seconds = SecondsSince(start);
    progress.Stop();
    if (routeLog) qvLog_SetSink(nullptr, nullptr);
    bool sortedOk = run.WriteSorted();

    ScanSummary& summary = run.Summary();
    summary.Finish(seconds, scan.mJobs, walk);
    if (!sortedOk) return Fail("cannot keep the lines to sort in a temporary file");
    if (run.Lost()) return Fail("out of memory: some files are missing from the output");
#if QV_HAVE_SQLITE
    if (!scan.mDb.empty()) {
        std::vector<std::string> removed;
        if (!run.DbError().empty()) return Fail(run.DbError());
        if (!db.Finish(options.mFiles, removed, error)) return Fail(error);
        WriteRemoved(removed, out.mFile);
        std::fprintf(stderr, "db: %llu new, %llu changed, %llu removed, %llu unchanged\n",
                     static_cast<unsigned long long>(db.New()),
                     static_cast<unsigned long long>(db.Changed()),
                     static_cast<unsigned long long>(removed.size()),
                     static_cast<unsigned long long>(db.Unchanged()));
    }
#endif
    if (!out.Close())
        return Fail("cannot write " + (scan.mOutput.empty() ? "stdout" : scan.mOutput));
    if (reportFile.mFile) {
        std::string page = ScanReportPage(summary);
        std::fwrite(page.data(), 1, page.size(), reportFile.mFile);
        if (!reportFile.Close()) return Fail("cannot write " + scan.mReport);
    }
    if (summaryFile.mFile) {
        std::string json = summary.Json() + "\n";
        std::fputs(json.c_str(), summaryFile.mFile);
        if (!summaryFile.Close()) return Fail("cannot write " + scan.mSummary);
    } else {
        std::fputs(summary.Text(::isatty(STDERR_FILENO) ? kScanTerminalRows : 0).c_str(), stderr);
    }
    return summary.AllRecognised() ? kExit_Ok : kExit_NotRecognised;
}
