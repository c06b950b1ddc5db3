// Walking the folders of a scan: which paths are parsed, which cannot be, and
// which are passed over.
#pragma once

#include <string>
#include <vector>

#include "platform/util/qvTypes.h"
#include "tools/qvprobe/ScanOptions.h"

class ScanWalkSink {
  public:
    virtual ~ScanWalkSink() = default;
    // A regular file (or, given on the command line, a link to one) to parse.
    virtual void OnFile(const std::string& aPath) = 0;
    // A path that cannot be parsed: a folder that cannot be listed, a FIFO,
    // a device, a dangling link.
    virtual void OnUnreadable(const std::string& aPath, const std::string& aReason) = 0;
    // A path passed over on purpose, e.g. a folder that would be walked twice.
    virtual void OnSkipped(const std::string& aPath, const std::string& aReason) = 0;
};

struct ScanWalkCounts {
    qvuint64 mFolders = 0;
    qvuint64 mFiltered = 0;  // left out by --include, --exclude or the hidden rule
    qvuint64 mLinksNotFollowed = 0;
};

// Walks each root in turn, the entries of a folder in name order (files first,
// then subfolders), and never enters one folder twice.
ScanWalkCounts WalkScanRoots(const std::vector<std::string>& aRoots,
                             const ScanWalkOptions& aOptions, ScanWalkSink& aSink);

// Whether a shell pattern selects the entry (exposed for tests); letters
// match in either case unless afCaseSensitive.
bool ScanGlobMatches(const std::string& aPattern, const std::string& aRelativePath,
                     bool afCaseSensitive = false);
