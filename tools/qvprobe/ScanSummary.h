// What a scan found, told at its end as text or as JSON.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/qvprobe/Probe.h"
#include "tools/qvprobe/ScanWalk.h"

struct ScanListed {
    std::string mPath;
    std::string mReason;
};

class ScanSummary {
  public:
    // Not thread-safe: the scan serialises the calls.
    void Add(const std::string& aPath, const ProbeOutcome& aOutcome);
    // Keeps the paths under each count too, for the report page.
    void KeepFileLists() { mfKeepLists = true; }
    void AddSkipped(const std::string& aPath, const std::string& aReason);
    void Finish(double aSeconds, unsigned aJobs, const ScanWalkCounts& aWalk);

    bool AllRecognised() const { return mNotRecognised.empty() && mUnreadable.empty(); }
    std::string Text() const;
    std::string Json() const;

  private:
    std::map<std::string, qvuint64> mByParser;
    std::map<std::string, qvuint64> mByMimeType;
    std::map<std::string, qvuint64> mByClass;
    std::map<std::string, qvuint64> mByProfile;
    std::vector<ScanListed> mNotRecognised;
    std::vector<ScanListed> mUnreadable;
    std::vector<ScanListed> mSkipped;
    qvuint64 mFiles = 0;
    qvuint64 mRecognised = 0;
    qvuint64 mBytesRead = 0;
    double mSeconds = 0;
    unsigned mJobs = 0;
    ScanWalkCounts mWalk;
    bool mfKeepLists = false;
};
