/*
 * Keeps the scan's index in an SQLite file and works out which files need parsing again. Open
 * takes an flock on the file, opens the database, sets up the schema when it is missing and loads
 * the stored path, size, time and inode of each row into mKnown. Check compares the walk's facts
 * with that in-memory copy and marks the entry as seen, without touching the database. Put queues
 * parsed rows in mPending, and Flush writes the queue in one transaction. Finish must come last:
 * it flushes the rest, then deletes the rows under the scanned roots that were neither seen nor
 * put.
 */
#include "tools/qvprobe/ScanDb.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "tools/qvprobe/LongPath.h"

namespace {

// The schema the README documents; user_version says which one a file has.
constexpr int kSchemaVersion = 1;
// Each statement has IF NOT EXISTS, so running the text again on a file that already has the
// tables does no harm. The path is a BLOB because file names need not be valid UTF-8.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS files ("
    " path BLOB PRIMARY KEY,"   // the name's exact bytes
    " size INTEGER NOT NULL,"   // bytes
    " mtime INTEGER NOT NULL,"  // nanoseconds since 1970 UTC
    " inode INTEGER NOT NULL,"
    " status TEXT NOT NULL,"  // "recognised", "not recognised", "unreadable"
    " error TEXT,"            // the reason when not recognised or unreadable
    " parser TEXT, mime TEXT, class TEXT, profile TEXT,"
    " duration_ms INTEGER, video_codec TEXT, audio_codec TEXT, width INTEGER, height INTEGER,"
    " title TEXT, artist TEXT, album TEXT,"
    " json TEXT,"                // the scan's line for the file
    " scanned INTEGER NOT NULL"  // seconds since 1970 UTC
    ");"
    "CREATE INDEX IF NOT EXISTS files_profile ON files(profile);"
    "CREATE INDEX IF NOT EXISTS files_class ON files(class);";

// The path is the primary key, so the row of a changed file replaces its old one whole instead of
// failing as a duplicate. The numbers ?1 to ?20 must match the bind calls in Flush.
const char kInsert[] =
    "INSERT OR REPLACE INTO files (path, size, mtime, inode, status, error, parser, mime, class,"
    " profile, duration_ms, video_codec, audio_codec, width, height, title, artist, album, json,"
    " scanned) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16,"
    " ?17, ?18, ?19, ?20)";

const char* StatusText(ProbeStatus aStatus) {
    switch (aStatus) {
        case kProbe_Recognised:
            return "recognised";
        case kProbe_NotRecognised:
            return "not recognised";
        case kProbe_Unreadable:
            break;
    }
    // Sits outside the switch so that a value beyond the enumerators also gets a text; the status
    // column is NOT NULL.
    return "unreadable";
}

// Empty text is stored as NULL, so that queries ask "IS NULL" once.
void BindText(sqlite3_stmt* aStatement, int aIndex, const std::string& aText) {
    if (aText.empty()) {
        sqlite3_bind_null(aStatement, aIndex);
        return;
    }
    sqlite3_bind_text(aStatement, aIndex, aText.data(), static_cast<int>(aText.size()),
                      SQLITE_TRANSIENT);
}

// A duration, width or height of 0 means the parser gave none, and is stored as NULL. Not for the
// size column: that is NOT NULL, and an empty file really has size 0.
void BindNumber(sqlite3_stmt* aStatement, int aIndex, qvuint64 aValue) {
    if (aValue == 0) {
        sqlite3_bind_null(aStatement, aIndex);
        return;
    }
    sqlite3_bind_int64(aStatement, aIndex, static_cast<sqlite3_int64>(aValue));
}

// Whether aPath lies at or under one of aRoots, as the walk spells them.
bool UnderRoots(const std::string& aPath, const std::vector<std::string>& aRoots) {
    // Each root is copied because its trailing slashes are cut off. The prefix ends in a slash so
    // that only whole folder names match: "music//" becomes "music/", which takes in "music/a.mp3"
    // but not "music2/a.mp3". The root "/" stays as it is, or the prefix would be "//" and match
    // nothing ordinary.
    for (std::string root : aRoots) {
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        if (aPath == root) return true;
        std::string prefix = root == "/" ? root : root + "/";
        if (aPath.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

}  // namespace

bool ScanDbFactsOf(const std::string& aPath, ScanDbFacts& aFacts) {
    struct stat info;
    ShortPath path(aPath);
    // stat follows symbolic links, so the facts are those of the target. On failure aFacts is left
    // as it was.
    if (::stat(path.CStr(), &info) != 0) return false;
    aFacts.mSize = static_cast<qvuint64>(info.st_size);
    // Widened to 64 bits before multiplying: 2 s and 5 ns give 2000000005.
    aFacts.mModifiedNs = static_cast<qvint64>(info.st_mtim.tv_sec) * 1000000000 +
                         static_cast<qvint64>(info.st_mtim.tv_nsec);
    aFacts.mInode = static_cast<qvuint64>(info.st_ino);
    return true;
}

ScanDb::~ScanDb() {
    if (mDb) sqlite3_close(mDb);
    // Closed last: closing any descriptor of the file would drop SQLite's
    // own locks on it (POSIX record locks belong to the process).
    if (mLock >= 0) ::close(mLock);
}

// Returns false in every case so that callers can write "return Failed(...)". The text comes from
// SQLite's latest error on mDb, so call it before any other statement runs on the connection.
bool ScanDb::Failed(const std::string& aWhat, std::string& aError) {
    aError = mPath + ": " + aWhat + ": " + (mDb ? sqlite3_errmsg(mDb) : "cannot open");
    return false;
}

bool ScanDb::Execute(const char* aSql, std::string& aError) {
    char* message = nullptr;
    if (sqlite3_exec(mDb, aSql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    aError = mPath + ": " + (message ? message : "SQLite error");
    // SQLite allocated the message, so it must be freed with SQLite's own function; a null pointer
    // is accepted.
    sqlite3_free(message);
    return false;
}

bool ScanDb::Open(const std::string& aPath, std::string& aError) {
    mPath = aPath;
    // One writer at a time: a lock of our own, beside SQLite's, held for the
    // whole scan (readers are never kept out).
    mLock = ::open(aPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (mLock < 0) {
        aError = "cannot open " + aPath + ": " + std::strerror(errno);
        return false;
    }
    // LOCK_NB makes a second scan fail at once instead of waiting. The descriptor stays in mLock,
    // and with it the lock, until the destructor runs.
    if (::flock(mLock, LOCK_EX | LOCK_NB) != 0) {
        aError = aPath + " is being written by another scan (the database is locked)";
        return false;
    }
    // The open above may just have created an empty file; SQLite takes that as a new database,
    // whose user_version reads 0. Even a failed open usually leaves a handle in mDb, which Failed
    // reads and the destructor closes.
    if (sqlite3_open_v2(aPath.c_str(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        return Failed("cannot open the database", aError);
    // The flock binds only those who ask for it, so another program may still hold SQLite's own
    // lock; statements wait up to 10 seconds for it.
    sqlite3_busy_timeout(mDb, 10000);
    sqlite3_stmt* version = nullptr;
    int schema = 0;
    if (sqlite3_prepare_v2(mDb, "PRAGMA user_version", -1, &version, nullptr) != SQLITE_OK)
        return Failed("not a database", aError);
    if (sqlite3_step(version) == SQLITE_ROW) schema = sqlite3_column_int(version, 0);
    sqlite3_finalize(version);
    // Checked before anything is written, so a file with a later schema is left as it was.
    if (schema > kSchemaVersion) {
        aError = aPath + ": written by a newer qvprobe (schema " + std::to_string(schema) + ")";
        return false;
    }
    // Readers go on reading while a batch is written; the mode stays with the file.
    if (schema == 0 && !Execute("PRAGMA journal_mode=WAL", aError)) return false;
    // An index already made is only read until something changed: a rescan
    // of an unchanged tree writes nothing (and waits for no disk).
    if (schema < kSchemaVersion) {
        if (!Execute(kSchema, aError)) return false;
        if (!Execute(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(), aError))
            return false;
    }
    return Load(aError);
}

bool ScanDb::Load(std::string& aError) {
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(mDb, "SELECT path, size, mtime, inode FROM files", -1, &rows, nullptr) !=
        SQLITE_OK)
        return Failed("cannot read the rows", aError);
    int step;
    while ((step = sqlite3_step(rows)) == SQLITE_ROW) {
        const void* bytes = sqlite3_column_blob(rows, 0);
        int length = sqlite3_column_bytes(rows, 0);
        Known known;
        known.mFacts.mSize = static_cast<qvuint64>(sqlite3_column_int64(rows, 1));
        known.mFacts.mModifiedNs = sqlite3_column_int64(rows, 2);
        known.mFacts.mInode = static_cast<qvuint64>(sqlite3_column_int64(rows, 3));
        // SQLite returns a null pointer for a blob of length zero, and a string must not be built
        // from null.
        std::string path(static_cast<const char*>(bytes ? bytes : ""), static_cast<size_t>(length));
        mKnown.emplace(std::move(path), known);
    }
    sqlite3_finalize(rows);
    // The loop ends on an error as well as on the last row; only SQLITE_DONE means that mKnown is
    // complete. With a partial map, known files would be counted as new.
    if (step != SQLITE_DONE) return Failed("cannot read the rows", aError);
    return true;
}

ScanDb::Change ScanDb::Check(const std::string& aPath, const ScanDbFacts& aFacts) {
    auto found = mKnown.find(aPath);
    // A new path is not added to mKnown, so Finish never considers it for removal.
    if (found == mKnown.end()) {
        ++mNew;
        return kChange_New;
    }
    // Set for changed files too: the file exists, so its old row must survive even if no new one
    // is put.
    found->second.mfSeen = true;
    if (found->second.mFacts == aFacts) {
        ++mUnchanged;
        return kChange_Unchanged;
    }
    ++mChanged;
    return kChange_Changed;
}

bool ScanDb::Put(const std::string& aPath, const ScanDbFacts& aFacts, const ProbeOutcome& aOutcome,
                 const std::string& aJson, std::string& aError) {
    mPut.insert(aPath);
    Row row;
    row.mPath = aPath;
    row.mFacts = aFacts;
    row.mOutcome = aOutcome;
    // A longer line leaves mJson empty, which BindText stores as NULL.
    if (aJson.size() <= kScanDbMaxJson) row.mJson = aJson;
    mPending.push_back(std::move(row));
    // The first 255 rows only join the queue and return true; the 256th triggers Flush, whose
    // result is then returned.
    return mPending.size() < kScanDbBatch || Flush(aError);
}

bool ScanDb::Flush(std::string& aError) {
    if (mPending.empty()) return true;
    // IMMEDIATE takes the write lock here, so a busy database shows up before any row is written
    // and not halfway through the batch.
    if (!Execute("BEGIN IMMEDIATE", aError)) return false;
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(mDb, kInsert, -1, &insert, nullptr) != SQLITE_OK) {
        Failed("cannot write a row", aError);
        // The rollback's own message goes into a throwaway string, so aError keeps the reason of
        // the first failure.
        std::string ignored;
        Execute("ROLLBACK", ignored);
        return false;
    }
    sqlite3_int64 now = static_cast<sqlite3_int64>(std::time(nullptr));
    bool ok = true;
    for (const Row& row : mPending) {
        const ProbeOutcome& o = row.mOutcome;
        // Bindings survive sqlite3_reset, so every parameter is bound again for each row, with
        // NULL where there is no value; otherwise a title would carry over from the row before.
        sqlite3_bind_blob(insert, 1, row.mPath.data(), static_cast<int>(row.mPath.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, static_cast<sqlite3_int64>(row.mFacts.mSize));
        sqlite3_bind_int64(insert, 3, row.mFacts.mModifiedNs);
        sqlite3_bind_int64(insert, 4, static_cast<sqlite3_int64>(row.mFacts.mInode));
        sqlite3_bind_text(insert, 5, StatusText(o.mStatus), -1, SQLITE_STATIC);
        BindText(insert, 6, o.mStatus == kProbe_Recognised ? std::string() : o.mError);
        BindText(insert, 7, o.mParser);
        BindText(insert, 8, o.mMimeType);
        BindText(insert, 9, o.mClassName);
        // Only what follows the first "=" is stored: "a=b" gives "b", and a text without "=" is
        // kept whole.
        size_t equals = o.mProfile.find('=');
        BindText(insert, 10,
                 equals == std::string::npos ? o.mProfile : o.mProfile.substr(equals + 1));
        BindNumber(insert, 11, o.mDurationMs);
        BindText(insert, 12, o.mVideoCodec);
        BindText(insert, 13, o.mAudioCodec);
        BindNumber(insert, 14, o.mWidth);
        BindNumber(insert, 15, o.mHeight);
        BindText(insert, 16, o.mTitle);
        BindText(insert, 17, o.mArtist);
        BindText(insert, 18, o.mAlbum);
        BindText(insert, 19, row.mJson);
        sqlite3_bind_int64(insert, 20, now);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        if (!ok) break;
    }
    if (!ok) Failed("cannot write a row", aError);
    sqlite3_finalize(insert);
    // mPending is not cleared on this path, so the rows stay queued and a later Flush tries them
    // again.
    if (!ok) {
        std::string ignored;
        Execute("ROLLBACK", ignored);
        return false;
    }
    mPending.clear();
    return Execute("COMMIT", aError);
}

bool ScanDb::Finish(const std::vector<std::string>& aRoots, std::vector<std::string>& aRemoved,
                    std::string& aError) {
    if (!Flush(aError)) return false;
    for (const auto& known : mKnown) {
        // A row is kept if the walk met its path or a result was put for it. Rows outside aRoots
        // are left alone too, so scanning one folder does not drop the rows of another.
        if (known.second.mfSeen || mPut.count(known.first)) continue;
        if (UnderRoots(known.first, aRoots)) aRemoved.push_back(known.first);
    }
    if (aRemoved.empty()) return true;
    if (!Execute("BEGIN IMMEDIATE", aError)) return false;
    sqlite3_stmt* remove = nullptr;
    if (sqlite3_prepare_v2(mDb, "DELETE FROM files WHERE path = ?1", -1, &remove, nullptr) !=
        SQLITE_OK) {
        Failed("cannot remove a row", aError);
        std::string ignored;
        Execute("ROLLBACK", ignored);
        return false;
    }
    bool ok = true;
    // Deletes every path in aRemoved, including any the caller left in it, so it should be passed
    // in empty.
    for (const std::string& path : aRemoved) {
        sqlite3_bind_blob(remove, 1, path.data(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
        // The step comes first in the condition so that it runs for each path, while an earlier
        // failure still keeps ok false.
        ok = sqlite3_step(remove) == SQLITE_DONE && ok;
        sqlite3_reset(remove);
    }
    sqlite3_finalize(remove);
    if (!ok) {
        std::string ignored;
        Execute("ROLLBACK", ignored);
        return Failed("cannot remove a row", aError);
    }
    return Execute("COMMIT", aError);
}
