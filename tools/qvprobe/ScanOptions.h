// What `qvprobe scan` walks and how it writes its results.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

constexpr unsigned kScanMaxJobs = 256;

struct ScanWalkOptions {
    bool mfFollowSymlinks = false;
    bool mfHidden = false;
    bool mfCaseSensitiveGlob = false;  // else the patterns match letters in either case
    // Shell patterns; one without a '/' is matched against the base name, one
    // with a '/' against the path below the scanned root.
    std::vector<std::string> mIncludes;
    std::vector<std::string> mExcludes;
    // The scan's own output files (device, inode), never parsed when the
    // walk meets them.
    std::vector<std::pair<dev_t, ino_t>> mOwnFiles;
};

struct ScanSettings {
    ScanWalkOptions mWalk;
    unsigned mJobs = 0;  // 0 until parsed: the number of processors
    bool mfSort = false;
    bool mfQuiet = false;
    bool mfProgress = false;
    std::string mOutput;   // empty: stdout
    std::string mSummary;  // empty: a readable summary on stderr
    std::string mReport;   // empty: no HTML report
    std::string mDb;       // empty: no collection index
};

// The number of processors, at most kScanMaxJobs.
unsigned DefaultScanJobs();
