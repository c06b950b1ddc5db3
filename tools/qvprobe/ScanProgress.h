// The progress display of a scan on stderr: a bar redrawn in place on a
// terminal, or plain lines at intervals.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "platform/util/qvTypes.h"

// Updated by the walker and the workers, read by the display.
struct ScanCounters {
    std::atomic<qvuint64> mFound{0};
    std::atomic<qvuint64> mDone{0};
    std::atomic<qvuint64> mBytesRead{0};
    std::atomic<bool> mfWalkDone{false};
};

struct ScanProgressState {
    qvuint64 mFound = 0;
    qvuint64 mDone = 0;
    qvuint64 mBytesRead = 0;
    double mSeconds = 0;
    bool mfWalkDone = false;
};

// "1:02" under an hour, "1:02:03" from an hour.
std::string FormatScanDuration(double aSeconds);
// "512 B", "3.4 KiB", "1.2 MiB", ...
std::string FormatScanBytes(qvuint64 aBytes);
// The counters, rate, bytes and times without a bar; remaining time is shown
// once a rate is known, and a "+" after the count found while the walk goes on.
std::string FormatScanStatus(const ScanProgressState& aState);
// A bar followed by the status, no wider than aWidth - 1 columns so that the
// terminal never wraps it.
std::string FormatScanBar(const ScanProgressState& aState, unsigned aWidth);

class ScanProgress {
  public:
    enum Mode {
        kMode_None,
        kMode_Bar,
        kMode_Lines,
    };

    ScanProgress(Mode aMode, const ScanCounters& aCounters, FILE* aOut = stderr);
    ~ScanProgress();
    ScanProgress(const ScanProgress&) = delete;
    ScanProgress& operator=(const ScanProgress&) = delete;

    void Start();
    // Draws the final state and ends the display thread.
    void Stop();
    // Writes a line of text to aTo (by default the display's own stream)
    // without tearing the bar: a log message, or a result when the results go
    // to the same terminal.
    void WriteLine(const char* aText, FILE* aTo = nullptr);

  private:
    void Run();
    void Draw(bool afFinal);
    ScanProgressState Snapshot() const;

    Mode mMode;
    const ScanCounters& mCounters;
    FILE* mOut;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::thread mThread;
    bool mfStop = false;
    bool mfBarShown = false;
    double mStart = 0;
};
