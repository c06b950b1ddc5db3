// What a scan found, told at its end as text or as JSON.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/qvprobe/Probe.h"
#include "tools/qvprobe/ScanWalk.h"

struct ScanListed {
    std::string mPath;
    std::string mReason;
};

// The files counted under each value of one property (parser, UPnP class...);
// the paths are kept only for the report page, and only the first
// kScanListedPaths under each value.
struct ScanCount {
    static constexpr size_t kScanListedPaths = 200;
    std::map<std::string, qvuint64> mCounts;
    std::map<std::string, std::vector<std::string>> mPaths;
    void Add(const std::string& aValue, const std::string& aPath, bool afKeepPath);
};

// The files of one kind of failure (not recognised, not readable, passed
// over): every file counted under its reason, and only the first
// kScanListedPerReason paths of each reason (in path order) kept, so a
// collection of a million broken files costs the memory of a few thousand.
class ScanFailures {
  public:
    static constexpr size_t kScanListedPerReason = 1000;
    // Reasons past this many are counted under kOtherReasons.
    static constexpr size_t kScanReasons = 64;
    static constexpr const char* kOtherReasons = "(other reasons)";

    void Add(const std::string& aPath, const std::string& aReason);
    qvuint64 Count() const { return mCount; }
    bool Empty() const { return mCount == 0; }
    // The kept files, in path order, and how many were only counted.
    std::vector<ScanListed> Listed() const;
    qvuint64 Unlisted() const;

  private:
    struct Reason {
        qvuint64 mCount = 0;
        std::set<std::string> mPaths;  // the first in path order
    };
    std::map<std::string, Reason> mReasons;
    qvuint64 mCount = 0;
};

// The rows of each table a terminal is shown; --summary has them all.
constexpr size_t kScanTerminalRows = 10;

class ScanSummary {
  public:
    // Not thread-safe: the scan serialises the calls.
    void Add(const std::string& aPath, const ProbeOutcome& aOutcome);
    // Keeps the paths under each count too, for the report page.
    void KeepFileLists() { mfKeepLists = true; }
    void AddSkipped(const std::string& aPath, const std::string& aReason);
    void Finish(double aSeconds, unsigned aJobs, const ScanWalkCounts& aWalk);
    // What was scanned, when it started (seconds since 1970 UTC) and by which
    // qvprobe, for the JSON summary and the report page.
    void SetOrigin(const std::vector<std::string>& aRoots, qvint64 aStarted,
                   const std::string& aVersion);
    const std::vector<std::string>& Roots() const { return mRoots; }
    // "2027-01-01 04:40:00 UTC", or empty when not set.
    std::string StartedText() const;
    const std::string& Version() const { return mVersion; }

    bool AllRecognised() const { return mNotRecognised.Empty() && mUnreadable.Empty(); }
    // With aRows, each table is its aRows largest counts (for a terminal).
    std::string Text(size_t aRows = 0) const;
    std::string Json() const;

    const ScanCount& ByParser() const { return mByParser; }
    const ScanCount& ByMimeType() const { return mByMimeType; }
    const ScanCount& ByClass() const { return mByClass; }
    const ScanCount& ByProfile() const { return mByProfile; }
    const ScanCount& ByCodec() const { return mByCodec; }
    const ScanFailures& NotRecognised() const { return mNotRecognised; }
    const ScanFailures& Unreadable() const { return mUnreadable; }
    const ScanFailures& Skipped() const { return mSkipped; }
    qvuint64 Files() const { return mFiles; }
    qvuint64 Recognised() const { return mRecognised; }
    qvuint64 BytesRead() const { return mBytesRead; }
    double Seconds() const { return mSeconds; }
    unsigned Jobs() const { return mJobs; }
    const ScanWalkCounts& Walk() const { return mWalk; }

  private:
    ScanCount mByParser;
    ScanCount mByMimeType;
    ScanCount mByClass;
    ScanCount mByProfile;
    ScanCount mByCodec;
    ScanFailures mNotRecognised;
    ScanFailures mUnreadable;
    ScanFailures mSkipped;
    qvuint64 mFiles = 0;
    qvuint64 mRecognised = 0;
    qvuint64 mBytesRead = 0;
    double mSeconds = 0;
    unsigned mJobs = 0;
    ScanWalkCounts mWalk;
    bool mfKeepLists = false;
    std::vector<std::string> mRoots;
    qvint64 mStarted = 0;
    std::string mVersion;
};
