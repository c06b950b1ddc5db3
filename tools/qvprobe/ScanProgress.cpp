/*
 * Shows the progress of a scan from a thread of its own, which wakes at a fixed interval, takes a
 * snapshot of the shared counters and writes it as a bar or a line. The formatting functions work
 * only on the values passed to them. mMutex guards the stop flag, the bar state and the output, so
 * WriteLine and the thread cannot mix their text. Start launches the thread; Stop, also called by
 * the destructor, joins it and draws the last state.
 */
#include "tools/qvprobe/ScanProgress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>

namespace {

constexpr auto kBarInterval = std::chrono::milliseconds(200);
constexpr auto kLineInterval = std::chrono::seconds(2);
constexpr unsigned kMinBarCells = 10;

// The steady clock keeps elapsed times right when the system time is changed during a scan.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

unsigned TerminalWidth(FILE* aOut) {
    struct winsize size;
    if (::ioctl(::fileno(aOut), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// The average since the start, not the current speed: 90 files in 3 seconds give "30".
std::string Rate(const ScanProgressState& aState) {
    if (aState.mSeconds <= 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(aState.mDone) / aState.mSeconds);
    return text;
}

// The test for fewer found than done keeps the unsigned subtraction from wrapping. With 100 of 250
// files done in 10 seconds the rate is 10, so 150 files remain and the result is "0:15".
std::string Remaining(const ScanProgressState& aState) {
    if (aState.mDone == 0 || aState.mSeconds <= 0 || aState.mFound < aState.mDone) return "-:--";
    double rate = static_cast<double>(aState.mDone) / aState.mSeconds;
    return FormatScanDuration(static_cast<double>(aState.mFound - aState.mDone) / rate);
}

}  // namespace

std::string FormatScanDuration(double aSeconds) {
    // Written as a negation so that NaN is caught along with negative values.
    if (!(aSeconds >= 0) || aSeconds > 1e9) aSeconds = 0;
    // Rounding comes before the split, so 59.6 seconds become "1:00" and not "0:60".
    qvuint64 total = static_cast<qvuint64>(std::llround(aSeconds));
    unsigned long long hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
    char text[40];
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", hours, minutes, seconds);
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu", minutes, seconds);
    }
    return text;
}

std::string FormatScanBytes(qvuint64 aBytes) {
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    char text[32];
    if (aBytes < 1024) {
        std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(aBytes));
        return text;
    }
    double value = static_cast<double>(aBytes) / 1024;
    size_t unit = 0;
    // The loop stops at the last unit, so larger values stay in TiB. 5242880 bytes start as 5120
    // KiB and take one step to "5.0 MiB".
    while (value >= 1024 && unit + 1 < sizeof kUnits / sizeof kUnits[0]) {
        value /= 1024;
        ++unit;
    }
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

std::string FormatScanStatus(const ScanProgressState& aState) {
    char text[200];
    std::snprintf(text, sizeof text, "%llu/%llu%s files, %s/s, %s read, %s elapsed, %s left",
                  static_cast<unsigned long long>(aState.mDone),
                  static_cast<unsigned long long>(aState.mFound), aState.mfWalkDone ? "" : "+",
                  Rate(aState).c_str(), FormatScanBytes(aState.mBytesRead).c_str(),
                  FormatScanDuration(aState.mSeconds).c_str(), Remaining(aState).c_str());
    return text;
}

std::string FormatScanBar(const ScanProgressState& aState, unsigned aWidth) {
    std::string status = FormatScanStatus(aState);
    unsigned usable = aWidth > 0 ? aWidth - 1 : 0;
    // The bar, its brackets and a blank before the status.
    if (usable < status.size() + kMinBarCells + 3) {
        return status.size() > usable ? status.substr(0, usable) : status;
    }
    // At width 80 with a status of 60 characters, 79 - 60 - 3 leaves 16 cells; 5 files of 20 then
    // fill 5 * 16 / 20 = 4 of them.
    unsigned cells = static_cast<unsigned>(usable - status.size() - 3);
    unsigned filled = 0;
    if (aState.mFound > 0) {
        // Done is capped at found so that cells - filled below cannot wrap.
        qvuint64 done = aState.mDone < aState.mFound ? aState.mDone : aState.mFound;
        filled = static_cast<unsigned>(done * cells / aState.mFound);
    }
    return "[" + std::string(filled, '#') + std::string(cells - filled, '.') + "] " + status;
}

ScanProgress::ScanProgress(Mode aMode, const ScanCounters& aCounters, FILE* aOut)
    : mMode(aMode), mCounters(aCounters), mOut(aOut) {}

ScanProgress::~ScanProgress() {
    Stop();
}

void ScanProgress::Start() {
    // Set before the thread exists, because Snapshot reads it there without a lock.
    mStart = Now();
    if (mMode == kMode_None || mThread.joinable()) return;
    mThread = std::thread(&ScanProgress::Run, this);
}

void ScanProgress::Stop() {
    // No thread means mode kMode_None, no Start yet or an earlier Stop, so the final state is
    // drawn once at most.
    if (!mThread.joinable()) return;
    {
        // Setting the flag under the mutex keeps the wake-up from slipping in between the thread's
        // test and its wait. The lock must be released before the join, since Run needs the mutex
        // to leave its wait.
        std::lock_guard<std::mutex> lock(mMutex);
        mfStop = true;
    }
    mWake.notify_all();
    mThread.join();
    std::lock_guard<std::mutex> lock(mMutex);
    Draw(true);
}

void ScanProgress::WriteLine(const char* aText, FILE* aTo) {
    if (!aTo) aTo = mOut;
    std::lock_guard<std::mutex> lock(mMutex);
    // The erasure is flushed before the text is written, since aTo may be another stream with its
    // own buffer on the same terminal. The bar returns with the next Draw.
    if (mfBarShown) {
        std::fputs("\r\033[K", mOut);
        std::fflush(mOut);
    }
    mfBarShown = false;
    size_t length = std::strlen(aText);
    std::fputs(aText, aTo);
    if (length == 0 || aText[length - 1] != '\n') std::fputc('\n', aTo);
    std::fflush(aTo);
}

void ScanProgress::Run() {
    auto interval = mMode == kMode_Bar
                        ? std::chrono::duration_cast<std::chrono::milliseconds>(kBarInterval)
                        : std::chrono::duration_cast<std::chrono::milliseconds>(kLineInterval);
    std::unique_lock<std::mutex> lock(mMutex);
    while (!mfStop) {
        // The wait releases the mutex and takes it again before returning, so WriteLine can run
        // between draws and Draw runs with the mutex held.
        if (mWake.wait_for(lock, interval, [this] { return mfStop; })) break;
        Draw(false);
    }
}

ScanProgressState ScanProgress::Snapshot() const {
    ScanProgressState state;
    // Done before found: a file is counted found before it is counted done,
    // so the display never shows more done than found.
    state.mDone = mCounters.mDone.load();
    state.mBytesRead = mCounters.mBytesRead.load();
    state.mfWalkDone = mCounters.mfWalkDone.load();
    state.mFound = mCounters.mFound.load();
    state.mSeconds = Now() - mStart;
    return state;
}

// Called with mMutex held.
void ScanProgress::Draw(bool afFinal) {
    ScanProgressState state = Snapshot();
    if (mMode == kMode_Lines) {
        std::fprintf(mOut, "scan: %s\n", FormatScanStatus(state).c_str());
    } else {
        unsigned width = TerminalWidth(mOut);
        // The line is overwritten from its start and the rest erased, which removes the tail of a
        // longer earlier one. The final newline leaves the bar standing, and mfBarShown is then
        // false so that WriteLine does not erase it.
        std::fprintf(mOut, "\r%s\033[K%s", FormatScanBar(state, width).c_str(),
                     afFinal ? "\n" : "");
        mfBarShown = !afFinal;
    }
    std::fflush(mOut);
}
