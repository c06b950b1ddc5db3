// `qvprobe scan --db`: a rescan parses only what changed, removes the rows
// of files gone, is refused while another scan writes the index, and a scan
// killed half-way leaves whole batches only.
#if QV_HAVE_SQLITE
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/CliJson.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/RunCommand.h"
#include "tools/qvprobe/ScanDb.h"

namespace {

// Gives each test its own directory with the scanned tree in a subfolder. The index and the
// summary lie beside the tree, not in it, so they never show up among the scanned files or in the
// counts.
class ScanDbTree : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/qvscandb-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        mDir = pattern;
        mTree = mDir + "/tree";
        mDb = mDir + "/index.sqlite";
        ::mkdir(mTree.c_str(), 0755);
    }
    void TearDown() override { RunCommand("rm -rf " + ShellQuote(mDir)); }

    void Copy(const std::string& aFixture, const std::string& aName) {
        std::vector<uint8_t> bytes = ReadDataFile(aFixture);
        std::ofstream(mTree + "/" + aName, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    // Changing into mDir first makes the stored paths relative, such as "tree/tone.wav", so
    // expected rows do not depend on the random directory name. QVPROBE_PATH has to be valid from
    // there as well.
    CommandResult Scan() {
        return RunCommand("cd " + ShellQuote(mDir) + " && " + QVPROBE_PATH +
                          " scan --quiet --summary summary.json --db index.sqlite tree");
    }

    // The rows of a query, columns joined by '|'.
    std::vector<std::string> Query(const std::string& aSql) {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        // Opening read-only never creates the file, so asking before the scan has made the index
        // gives no rows instead of an empty database in its way.
        if (sqlite3_open_v2(mDb.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails, and it still has to be
            // closed.
            sqlite3_close(db);
            return rows;
        }
        sqlite3_stmt* statement = nullptr;
        // A statement that cannot be prepared, for example because the table does not exist yet,
        // also ends in an empty result. The polling loop below depends on this.
        if (sqlite3_prepare_v2(db, aSql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::string row;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    // The pointer is null for SQL NULL and is valid only until the next step,
                    // hence the copy. NULL and empty text both come out as an empty column.
                    const unsigned char* text = sqlite3_column_text(statement, i);
                    row += (i ? "|" : "") +
                           std::string(text ? reinterpret_cast<const char*>(text) : "");
                }
                rows.push_back(row);
            }
        }
        // The statement must go before the connection, because sqlite3_close refuses while one is
        // open. Finalizing a null statement does nothing.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }

    std::string mDir, mTree, mDb;
};

TEST_F(ScanDbTree, RescanParsesOnlyWhatChanged) {
    Copy("wav/pcm16_mono_16000.wav", "tone.wav");
    Copy("mp3/v24_tdrc.mp3", "song.mp3");
    Copy("ogg/vorbis_oggenc.ogg", "gone.ogg");
    std::ofstream(mTree + "/notes.txt") << "not media";
    CommandResult first = Scan();
    // The text file is not recognised, which makes the exit code 1 although the other three files
    // parse.
    EXPECT_EQ(first.mExitCode, 1) << first.mStderr;
    EXPECT_EQ(ParseJsonLines(first.mStdout).size(), 4u);
    EXPECT_NE(first.mStderr.find("db: 4 new, 0 changed, 0 removed, 0 unchanged\n"),
              std::string::npos)
        << first.mStderr;
    // Paths are stored as blobs, hence the cast for reading. SQLite never treats a blob as equal
    // to text, so the lookup by path further down casts its literal the other way.
    EXPECT_EQ(Query("SELECT CAST(path AS TEXT), status, parser, profile, duration_ms, title FROM "
                    "files ORDER BY path"),
              (std::vector<std::string>{
                  "tree/gone.ogg|recognised|OGG||2600|Oggenc Title",
                  "tree/notes.txt|not recognised||||",
                  "tree/song.mp3|recognised|MP3|MP3|2038|FF Title",
                  "tree/tone.wav|recognised|WAV||1500|",
              }));

    // Nothing changed: nothing parsed, nothing written.
    CommandResult again = Scan();
    // notes.txt is still unrecognised in the index, but it was not parsed again, so it no longer
    // affects the exit code.
    EXPECT_EQ(again.mExitCode, 0) << again.mStderr;
    EXPECT_EQ(again.mStdout, "");
    EXPECT_NE(again.mStderr.find("db: 0 new, 0 changed, 0 removed, 4 unchanged\n"),
              std::string::npos)
        << again.mStderr;

    // One file grows, one goes, one comes: only those lines, and the rows follow.
    std::ofstream(mTree + "/song.mp3", std::ios::app) << "appended";
    ::unlink((mTree + "/gone.ogg").c_str());
    Copy("flac/cd_flac.flac", "new.flac");
    CommandResult changed = Scan();
    std::vector<Json> lines = ParseJsonLines(changed.mStdout);
    // A set is used so that the test does not depend on the order in which the lines are printed.
    std::set<std::string> files;
    for (const Json& line : lines) files.insert(line.value("file", ""));
    EXPECT_EQ(files, (std::set<std::string>{"tree/song.mp3", "tree/new.flac", "tree/gone.ogg"}));
    EXPECT_EQ(FindFile(lines, "tree/gone.ogg"),
              Json({{"file", "tree/gone.ogg"}, {"removed", true}}));
    // Of the four earlier rows, tone.wav and notes.txt are unchanged, song.mp3 changed and
    // gone.ogg removed; new.flac brings the total back to four.
    EXPECT_NE(changed.mStderr.find("db: 1 new, 1 changed, 1 removed, 2 unchanged\n"),
              std::string::npos)
        << changed.mStderr;
    struct stat info;
    ASSERT_EQ(::stat((mTree + "/song.mp3").c_str(), &info), 0);
    EXPECT_EQ(
        Query("SELECT CAST(path AS TEXT), size FROM files ORDER BY path"),
        (std::vector<std::string>{
            "tree/new.flac|" + std::to_string(ReadDataFile("flac/cd_flac.flac").size()),
            "tree/notes.txt|9", "tree/song.mp3|" + std::to_string(info.st_size),
            "tree/tone.wav|" + std::to_string(ReadDataFile("wav/pcm16_mono_16000.wav").size())}));
    // The row keeps the scan's line whole.
    std::vector<std::string> json =
        Query("SELECT json FROM files WHERE path = CAST('tree/new.flac' AS BLOB)");
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(ParseJson(json[0])["parser"], "FLAC");
}

TEST_F(ScanDbTree, ASecondWriterIsRefused) {
    Copy("wav/pcm16_mono_16000.wav", "tone.wav");
    int lock = ::open(mDb.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(lock, 0);
    // The lock belongs to this open file, so the scan, which opens the index itself, conflicts
    // with it. It is released when the descriptor is closed.
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    CommandResult refused = Scan();
    ::close(lock);
    EXPECT_EQ(refused.mExitCode, 2);
    EXPECT_EQ(refused.mStdout, "");
    EXPECT_EQ(refused.mStderr,
              "qvprobe scan: index.sqlite is being written by another scan (the database is "
              "locked)\n");
    // The refusal leaves nothing behind that blocks a later scan, and the empty file made by
    // O_CREAT is accepted as a new database.
    EXPECT_EQ(Scan().mExitCode, 0);
}

// Killed once some batches are in, the index holds whole batches, passes
// SQLite's integrity check, and the next scan parses only the rest.
TEST_F(ScanDbTree, AKilledScanLeavesWholeBatches) {
    constexpr size_t kFiles = 20000;
    for (size_t i = 0; i < kFiles; ++i) {
        std::string folder = mTree + "/" + std::to_string(i % 20);
        ::mkdir(folder.c_str(), 0755);
        // Constructing the stream is enough to create an empty file. With i % 20 as folder, each
        // of the 20 folders gets 1000 files.
        std::ofstream(folder + "/empty" + std::to_string(i) + ".mp3");
    }
    // Forking directly makes pid the scan itself; through a shell, the signal could hit the shell
    // and leave the scan running.
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(mDir.c_str()) != 0) ::_exit(126);
        ::execl(QVPROBE_PATH, QVPROBE_PATH, "scan", "--quiet", "--jobs", "1", "--db",
                "index.sqlite", "tree", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    bool killed = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<std::string> count = Query("SELECT count(*) FROM files");
        // No rows means the index or its table is not there yet, so polling goes on until at least
        // one batch is visible.
        if (!count.empty() && std::stoul(count[0]) >= kScanDbBatch) {
            killed = ::kill(pid, SIGKILL) == 0;
            break;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // The child ended by itself and has been reaped, so -1 keeps the code below from
            // waiting for it again.
            pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // After SIGKILL the process may still be ending. Waiting ensures that it no longer writes or
    // holds locks when the index is checked.
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(Query("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    size_t kept = std::stoul(Query("SELECT count(*) FROM files").at(0));
    // A signal can be sent successfully to a scan that has just finished, so killed alone does not
    // prove an interruption. A complete index need not be a multiple of the batch size.
    if (killed && kept < kFiles) {
        EXPECT_EQ(kept % kScanDbBatch, 0u) << kept;
    }
    CommandResult rest = Scan();
    EXPECT_EQ(rest.mExitCode, 1) << rest.mStderr;
    // Kept and new must add up to 20000: with 5000 rows kept, the scan has to report 15000 new and
    // 5000 unchanged.
    EXPECT_NE(rest.mStderr.find("db: " + std::to_string(kFiles - kept) +
                                " new, 0 changed, 0 "
                                "removed, " +
                                std::to_string(kept) + " unchanged\n"),
              std::string::npos)
        << rest.mStderr.substr(0, 300);
    // The total shows that the second scan added the missing rows without storing any file twice.
    EXPECT_EQ(Query("SELECT count(*) FROM files"),
              std::vector<std::string>{std::to_string(kFiles)});
}

}  // namespace
#endif
