// `qvprobe scan --db FILE.sqlite`: an index of a collection in SQLite, one
// row per file, kept up to date by parsing only the files that are new or
// changed (size, modification time or inode) and removing the rows of files
// gone. Rows are written in transactions of kScanDbBatch, so a scan that is
// killed leaves every committed batch and nothing half-written; a second
// scan writing the same database at the same time is refused.
#pragma once

#include <sqlite3.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tools/qvprobe/Probe.h"

constexpr size_t kScanDbBatch = 256;
// A line longer than this (a playlist of a million entries) is not kept
// whole in the row; its main columns are.
constexpr size_t kScanDbMaxJson = 1u << 20;

// What says whether a file changed since it was last parsed.
struct ScanDbFacts {
    qvuint64 mSize = 0;
    qvint64 mModifiedNs = 0;
    qvuint64 mInode = 0;
    bool operator==(const ScanDbFacts& aOther) const {
        return mSize == aOther.mSize && mModifiedNs == aOther.mModifiedNs &&
               mInode == aOther.mInode;
    }
};

// The facts of aPath, false when it cannot be looked at.
bool ScanDbFactsOf(const std::string& aPath, ScanDbFacts& aFacts);

class ScanDb {
  public:
    enum Change { kChange_New, kChange_Changed, kChange_Unchanged };

    ScanDb() = default;
    ~ScanDb();
    ScanDb(const ScanDb&) = delete;
    ScanDb& operator=(const ScanDb&) = delete;

    // Opens (or creates) the database and takes it for this scan; false with
    // a one-line reason when another scan is writing it or it is no database.
    bool Open(const std::string& aPath, std::string& aError);

    // Whether the file at aPath changed since the row was written; counted.
    // Called from the walk only.
    Change Check(const std::string& aPath, const ScanDbFacts& aFacts);

    // Keeps the row of a parsed file; every kScanDbBatch rows are committed.
    // Called from one thread at a time.
    bool Put(const std::string& aPath, const ScanDbFacts& aFacts, const ProbeOutcome& aOutcome,
             const std::string& aJson, std::string& aError);

    // Commits what is left and removes the rows of files under aRoots that
    // were not met; aRemoved gets their paths.
    bool Finish(const std::vector<std::string>& aRoots, std::vector<std::string>& aRemoved,
                std::string& aError);

    qvuint64 New() const { return mNew; }
    qvuint64 Changed() const { return mChanged; }
    qvuint64 Unchanged() const { return mUnchanged; }

  private:
    struct Row {
        std::string mPath;
        ScanDbFacts mFacts;
        ProbeOutcome mOutcome;
        std::string mJson;
    };
    struct Known {
        ScanDbFacts mFacts;
        bool mfSeen = false;
    };

    bool Execute(const char* aSql, std::string& aError);
    bool Load(std::string& aError);
    bool Flush(std::string& aError);
    bool Failed(const std::string& aWhat, std::string& aError);

    std::string mPath;
    sqlite3* mDb = nullptr;
    int mLock = -1;
    std::unordered_map<std::string, Known> mKnown;
    std::unordered_set<std::string> mPut;
    std::vector<Row> mPending;
    qvuint64 mNew = 0;
    qvuint64 mChanged = 0;
    qvuint64 mUnchanged = 0;
};
