// `qvprobe scan`: the walk feeds a queue, workers parse the files with one
// parser object per file, and the results are written as they finish or,
// with --sort, in path order at the end.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/log/qvLog.h"
#include "tools/qvprobe/JsonWriter.h"
#include "tools/qvprobe/Probe.h"
#include "tools/qvprobe/ScanOptions.h"
#include "tools/qvprobe/ScanProgress.h"
#include "tools/qvprobe/ScanSummary.h"
#include "tools/qvprobe/ScanWalk.h"

namespace {

class WorkQueue {
  public:
    void Push(std::string aPath) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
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
        return true;
    }

  private:
    std::mutex mMutex;
    std::condition_variable mReady;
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

    bool Add(const std::string& aPath, const std::string& aJson) {
        if (!mFile) mFile = std::tmpfile();
        if (!mFile || std::fwrite(aJson.data(), 1, aJson.size(), mFile) != aJson.size())
            return false;
        mLines.push_back({aPath, mSize, aJson.size()});
        mSize += aJson.size();
        return true;
    }

    // Writes every line in path order; false when the spool could not be read back.
    bool WriteAll(FILE* aOut) {
        if (mLines.empty()) return true;
        std::sort(mLines.begin(), mLines.end(),
                  [](const Line& a, const Line& b) { return a.mPath < b.mPath; });
        if (std::fflush(mFile) != 0) return false;
        std::string buffer;
        for (const Line& line : mLines) {
            buffer.resize(line.mSize);
            if (::pread(::fileno(mFile), &buffer[0], line.mSize,
                        static_cast<off_t>(line.mOffset)) != static_cast<ssize_t>(line.mSize))
                return false;
            std::fwrite(buffer.data(), 1, buffer.size(), aOut);
            std::fputc('\n', aOut);
        }
        return true;
    }

  private:
    struct Line {
        std::string mPath;
        qvuint64 mOffset;
        size_t mSize;
    };
    FILE* mFile = nullptr;
    qvuint64 mSize = 0;
    std::vector<Line> mLines;
};

class ScanRun : public ScanWalkSink {
  public:
    // aShared, when given, is the bar on the terminal that aOut also writes to.
    ScanRun(const ScanOptions& aOptions, FILE* aOut, ScanCounters& aCounters, ScanProgress* aShared)
        : mOptions(aOptions), mOut(aOut), mCounters(aCounters), mShared(aShared) {}

    void OnFile(const std::string& aPath) override {
        ++mCounters.mFound;
        mQueue.Push(aPath);
    }

    void OnUnreadable(const std::string& aPath, const std::string& aReason) override {
        ++mCounters.mFound;
        ProbeOutcome outcome;
        outcome.mStatus = kProbe_Unreadable;
        outcome.mError = aReason;
        JsonWriter json;
        json.BeginObject().Key("file").String(aPath).Key("error").String(aReason).EndObject();
        outcome.mJson = json.Text();
        Record(aPath, outcome);
    }

    void OnSkipped(const std::string& aPath, const std::string& aReason) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mSummary.AddSkipped(aPath, aReason);
    }

    void Work() {
        // Each worker has its own properties and settings: no parser call
        // shares anything with another.
        ProbeOptions probe = mOptions.mCli.mProbe;
        std::string path;
        while (mQueue.Pop(path)) Record(path, ProbeFile(path, probe));
    }

    void CloseQueue() { mQueue.Close(); }

    // Writes the lines held back by --sort once every worker has ended; false
    // when some were lost.
    bool WriteSorted() { return mSpool.WriteAll(mOut) && !mfSpoolFailed; }

    ScanSummary& Summary() { return mSummary; }

  private:
    void Record(const std::string& aPath, const ProbeOutcome& aOutcome) {
        mCounters.mBytesRead += aOutcome.mBytesRead;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mSummary.Add(aPath, aOutcome);
            if (mOptions.mfSort) {
                if (!mSpool.Add(aPath, aOutcome.mJson)) mfSpoolFailed = true;
            } else {
                WriteLine(aOutcome.mJson);
            }
        }
        ++mCounters.mDone;
    }

    void WriteLine(const std::string& aJson) {
        if (mShared) {
            mShared->WriteLine(aJson.c_str(), mOut);
            return;
        }
        std::fwrite(aJson.data(), 1, aJson.size(), mOut);
        std::fputc('\n', mOut);
    }

    const ScanOptions& mOptions;
    FILE* mOut;
    ScanCounters& mCounters;
    ScanProgress* mShared;
    WorkQueue mQueue;
    std::mutex mMutex;
    ScanSummary mSummary;
    SortSpool mSpool;
    bool mfSpoolFailed = false;
};

ScanProgress::Mode ProgressMode(const ScanOptions& aOptions) {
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

double SecondsSince(std::chrono::steady_clock::time_point aStart) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - aStart).count();
}

int Fail(const std::string& aError) {
    std::fprintf(stderr, "qvprobe scan: %s\n", aError.c_str());
    return kExit_Usage;
}

}  // namespace

int RunScan(int aArgc, char** aArgv) {
    ScanOptions options;
    std::string error;
    if (!ParseScanCommandLine(aArgc, aArgv, options, error)) return Fail(error + " (try --help)");
    if (options.mCli.mfHelp) {
        std::fputs(ScanUsageText(), stdout);
        return kExit_Ok;
    }
    ApplyOptions(options.mCli);
    OutputFile out, summaryFile;
    if (!out.Open(options.mOutput, stdout, error)) return Fail(error);
    if (!options.mSummary.empty() && !summaryFile.Open(options.mSummary, nullptr, error))
        return Fail(error);

    out.Identify(options.mWalk);
    summaryFile.Identify(options.mWalk);
    ScanCounters counters;
    ScanProgress progress(ProgressMode(options), counters);
    bool routeLog = ProgressMode(options) == ScanProgress::kMode_Bar;
    bool sharedTerminal = routeLog && options.mOutput.empty() && ::isatty(STDOUT_FILENO);
    ScanRun run(options, out.mFile, counters, sharedTerminal ? &progress : nullptr);
    if (routeLog) qvLog_SetSink(LogThroughProgress, &progress);
    auto start = std::chrono::steady_clock::now();
    progress.Start();
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < options.mJobs; ++i) workers.emplace_back(&ScanRun::Work, &run);
    ScanWalkCounts walk = WalkScanRoots(options.mCli.mFiles, options.mWalk, run);
    counters.mfWalkDone = true;
    run.CloseQueue();
    for (std::thread& worker : workers) worker.join();
    double seconds = SecondsSince(start);
    progress.Stop();
    if (routeLog) qvLog_SetSink(nullptr, nullptr);
    bool sortedOk = run.WriteSorted();

    ScanSummary& summary = run.Summary();
    summary.Finish(seconds, options.mJobs, walk);
    if (!sortedOk) return Fail("cannot keep the lines to sort in a temporary file");
    if (!out.Close())
        return Fail("cannot write " + (options.mOutput.empty() ? "stdout" : options.mOutput));
    if (summaryFile.mFile) {
        std::string json = summary.Json() + "\n";
        std::fputs(json.c_str(), summaryFile.mFile);
        if (!summaryFile.Close()) return Fail("cannot write " + options.mSummary);
    } else {
        std::fputs(summary.Text().c_str(), stderr);
    }
    return summary.AllRecognised() ? kExit_Ok : kExit_NotRecognised;
}
