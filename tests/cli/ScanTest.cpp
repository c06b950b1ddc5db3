// Runs the built qvprobe over a temporary tree of real fixtures, special files
// and links, and checks the JSON lines, the summary and the exit code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/CliJson.h"
#include "tests/support/ParseHelpers.h"
#include "tools/qvprobe/ScanProgress.h"
#include "tools/qvprobe/ScanWalk.h"

namespace {

// mExit stays -1 unless the child exits by itself, so a failed fork or a death by signal matches
// none of the exit codes the tests expect.
struct RunResult {
    int mExit = -1;
    std::string mOut;
    std::string mErr;
};

// A file that cannot be opened reads as an empty string, so a missing output shows up in the
// caller's comparison and not here.
std::string ReadText(const std::string& aPath) {
    std::ifstream in(aPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the whole text is written out
// before the next step reads it or starts a child.
void WriteText(const std::string& aPath, const std::string& aText) {
    std::ofstream(aPath, std::ios::binary) << aText;
}

void CopyFixture(const std::string& aName, const std::string& aTo) {
    WriteText(aTo, ReadText(DataPath("scan/" + aName)));
}

// A final newline adds no empty element, so the size is the number of records; an empty line in
// the middle would count as one.
std::vector<std::string> Lines(const std::string& aText) {
    std::vector<std::string> lines;
    std::istringstream in(aText);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The value of "file" at the start of a JSON line; the test paths need no escapes.
std::string FileOf(const std::string& aLine) {
    // The match is literal, down to the space after the colon. A line that starts otherwise yields
    // "", which FilesOf keeps in its set, so stray text on stdout makes the comparison with the
    // expected files fail.
    const std::string head = "{\"file\": \"";
    if (aLine.compare(0, head.size(), head) != 0) return "";
    size_t end = aLine.find('"', head.size());
    return end == std::string::npos ? "" : aLine.substr(head.size(), end - head.size());
}

// The set folds repeated files into one, which is why tests that care about a file being reported
// twice also compare the number of lines.
std::set<std::string> FilesOf(const std::string& aOut) {
    std::set<std::string> files;
    for (const std::string& line : Lines(aOut)) files.insert(FileOf(line));
    return files;
}

// Returns the first match, or "" when the file has no line. A check that something is absent would
// pass on "", so pair it with one that needs text to be present.
std::string LineFor(const std::string& aOut, const std::string& aFile) {
    for (const std::string& line : Lines(aOut)) {
        if (FileOf(line) == aFile) return line;
    }
    return "";
}

bool Contains(const std::string& aText, const std::string& aPart) {
    return aText.find(aPart) != std::string::npos;
}

// Root keeps its name but loses the rights that pass over file permissions
// (capabilities(7): CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), from the bounding
// set so that they do not come back at exec: qvprobe can still be run from a
// clone in root's own home, and a file of mode 0 is refused to it.
bool DropRootsFileRights() {
    return ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
           ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0;
}

// Drops root's rights over files: as above, or else by becoming nobody.
bool DropFileRights() {
    if (::geteuid() != 0) return true;
    if (DropRootsFileRights()) return true;
    return ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// Runs qvprobe in aDir with stdout and stderr captured in files; afAsNobody
// drops root's rights over files first so that file permissions bite.
// aErrFd, when given, replaces the stderr file (a terminal, say).
RunResult RunQvprobe(const std::string& aDir, const std::vector<std::string>& aArgs,
                     bool afAsNobody = false, int aErrFd = -1) {
    std::string out = aDir + "/../stdout.txt", err = aDir + "/../stderr.txt";
    int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int errFd =
        aErrFd >= 0 ? ::dup(aErrFd) : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    RunResult result;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        if (::chdir(aDir.c_str()) != 0) ::_exit(126);
        // A scan that never ends (a followed loop) fails the test instead of hanging it.
        ::alarm(60);
        if (afAsNobody && !DropFileRights()) ::_exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(QVPROBE_PATH));
        for (const std::string& arg : aArgs) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(QVPROBE_PATH, argv.data());
        ::_exit(127);
    }
    ::close(outFd);
    ::close(errFd);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.mExit = WEXITSTATUS(status);
    }
    result.mOut = ReadText(out);
    if (aErrFd < 0) result.mErr = ReadText(err);
    return result;
}

// True when a process without root's rights can run qvprobe (a build below
// a private home folder cannot be).
// Whether qvprobe can run without root's rights over files, and is refused
// a file of mode 0 then.
bool NobodyCanRunQvprobe() {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!DropFileRights()) ::_exit(1);
        ::_exit(::access(QVPROBE_PATH, X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// base/tree holds the collection; base/elsewhere a folder reached only by a link.
class ScanTree : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/qvscan-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // Set as soon as the folder exists, so that TearDown removes a half-built tree as well.
        // mkdtemp creates it with mode 0700; the chmod that follows lets a child without root's
        // rights enter it.
        mBase = pattern;
        ::chmod(mBase.c_str(), 0755);
        mTree = mBase + "/tree";
        // mkdir makes one level at a time, so each parent stands before its children.
        for (const char* dir :
             {"/tree", "/tree/music", "/tree/music/deep", "/tree/.hidden", "/elsewhere"}) {
            ASSERT_EQ(::mkdir((mBase + dir).c_str(), 0755), 0);
        }
        // The mono tone appears twice among the visible files and the stereo one once, which gives
        // the counts 2 and 1 in the summary test.
        CopyFixture("tone-8k-mono.wav", mTree + "/music/tone-8k-mono.wav");
        CopyFixture("tone-22k-stereo.wav", mTree + "/music/tone-22k-stereo.wav");
        CopyFixture("tone-8k-mono.wav", mTree + "/music/deep/again.wav");
        CopyFixture("tone-8k-mono.wav", mTree + "/.hidden/secret.wav");
        CopyFixture("tone-22k-stereo.wav", mBase + "/elsewhere/far.wav");
        WriteText(mTree + "/empty.wav", "");
        WriteText(mTree + "/notes.txt", "not media\n");
        // Opening a FIFO for reading blocks until a writer comes, and none does here, so a scan
        // that opened it like a plain file would hang.
        ASSERT_EQ(::mkfifo((mTree + "/fifo").c_str(), 0644), 0);
        // A link's target is resolved from the link's own folder: ".." seen from music is the tree
        // itself, which makes an endless path when followed.
        ASSERT_EQ(::symlink("..", (mTree + "/music/loop").c_str()), 0);
        // Two levels up from tree/music is the base, so this link leaves the scanned tree and is
        // the one way to far.wav.
        ASSERT_EQ(::symlink("../../elsewhere", (mTree + "/music/linked").c_str()), 0);
    }

    void TearDown() override {
        // mBase is empty only if mkdtemp failed, and then there is nothing to remove. rm deletes
        // the links themselves, not what they lead to.
        if (!mBase.empty()) std::system(("rm -rf '" + mBase + "'").c_str());
    }

    // The child runs inside mTree, so "." yields paths such as "./music/..." and "../summary.json"
    // lands in mBase, outside the scan.
    RunResult Scan(std::vector<std::string> aArgs, bool afAsNobody = false, int aErrFd = -1) {
        aArgs.insert(aArgs.begin(), "scan");
        return RunQvprobe(mTree, aArgs, afAsNobody, aErrFd);
    }

    // What a scan writes to stderr when stderr is a terminal of 100 columns.
    bool ScanOnTerminal(const std::vector<std::string>& aArgs, RunResult& aRun,
                        std::string& aShown) {
        int master = -1, slave = -1;
        struct winsize size = {};
        size.ws_col = 100;
        size.ws_row = 24;
        if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
        // Scan returns after the child has ended. The parent then closes its slave end too,
        // because a read from the master ends only when no slave is open; otherwise the loop below
        // would wait for ever.
        aRun = Scan(aArgs, false, slave);
        ::close(slave);
        // The same string is passed in for several runs, so the text of the last one has to go.
        aShown.clear();
        char buffer[4096];
        for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
            aShown.append(buffer, got);
        ::close(master);
        return true;
    }

    std::string mBase;
    std::string mTree;
};

// What a scan of "." reports without options. The FIFO belongs here because it gets an error line;
// the hidden file and the two links get none.
const std::set<std::string> kVisibleFiles = {
    "./music/tone-8k-mono.wav",
    "./music/tone-22k-stereo.wav",
    "./music/deep/again.wav",
    "./empty.wav",
    "./notes.txt",
    "./fifo",
};

TEST_F(ScanTree, LinesSummaryAndExitCode) {
    RunResult run =
        Scan({"--jobs", "1", "--set", "HandleWavAsPCM=1", "--summary", "../summary.json", "."});
    EXPECT_EQ(run.mExit, 1);
    EXPECT_EQ(FilesOf(run.mOut), kVisibleFiles);
    EXPECT_EQ(Lines(run.mOut).size(), kVisibleFiles.size());

    // Each recognised file is described exactly as a single probe describes
    // it, with its size and modification time after its name.
    for (const char* file : {"./music/tone-8k-mono.wav", "./music/tone-22k-stereo.wav"}) {
        SCOPED_TRACE(file);
        RunResult probe = RunQvprobe(mTree, {"--json", "--set", "HandleWavAsPCM=1", file});
        struct stat info;
        ASSERT_EQ(::stat((mTree + "/" + file).c_str(), &info), 0);
        std::string facts = ", \"size\": " + std::to_string(info.st_size) +
                            ", \"mtime\": " + std::to_string(info.st_mtime);
        std::string expected = probe.mOut;
        expected.insert(expected.find(", \"parser\""), facts);
        EXPECT_EQ(LineFor(run.mOut, file) + "\n", expected);
    }
    EXPECT_EQ(ParseJson(LineFor(run.mOut, "./music/tone-8k-mono.wav"))["record"]["sf"], 8000);
    EXPECT_EQ(LineFor(run.mOut, "./empty.wav"),
              "{\"file\": \"./empty.wav\", \"error\": \"not recognised\"}");
    EXPECT_EQ(LineFor(run.mOut, "./fifo"),
              "{\"file\": \"./fifo\", \"error\": \"not a regular file (FIFO)\"}");

    Json summary = ParseJson(ReadText(mBase + "/summary.json"));
    ASSERT_TRUE(summary.is_object());
    EXPECT_EQ(summary["files"], 6);
    EXPECT_EQ(summary["recognised"], 3);
    EXPECT_EQ(summary["notRecognised"], 2);
    EXPECT_EQ(summary["unreadable"], 1);
    EXPECT_EQ(summary["byParser"], Json({{"WAV", 3}}));
    // 16-bit mono at 8 kHz is LPCM_low; 8-bit samples have no profile.
    EXPECT_EQ(summary["byMimeType"],
              Json({{"audio/L16;rate=8000;channels=1", 2}, {"audio/wav", 1}}));
    EXPECT_EQ(summary["byProfile"], Json({{"(none)", 1}, {"LPCM_low", 2}}));
    EXPECT_EQ(summary["notRecognisedFiles"], Json::parse(R"J([
        {"file": "./empty.wav", "reason": "not recognised"},
        {"file": "./notes.txt", "reason": "not recognised"}])J"));
    EXPECT_EQ(summary["unreadableFiles"], Json::parse(R"J([
        {"file": "./fifo", "reason": "not a regular file (FIFO)"}])J"));
    EXPECT_EQ(summary["linksNotFollowed"], 2);
    EXPECT_EQ(summary["jobs"], 1);
    EXPECT_GT(summary["bytesRead"].get<uint64_t>(), 0u);
}

TEST_F(ScanTree, SameOutputWhateverTheJobs) {
    RunResult one = Scan({"--jobs", "1", "."});
    RunResult oneSorted = Scan({"--jobs", "1", "--sort", "."});
    RunResult eightSorted = Scan({"--jobs", "8", "--sort", "."});
    EXPECT_EQ(one.mExit, 1);
    EXPECT_EQ(eightSorted.mExit, 1);
    EXPECT_EQ(oneSorted.mOut, eightSorted.mOut);
    std::vector<std::string> lines = Lines(one.mOut), sorted = Lines(oneSorted.mOut);
    // All lines share the same head and differ first in the path, so sorting whole lines gives the
    // order by file that --sort is expected to produce.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, sorted);
    std::vector<std::string> files;
    for (const std::string& line : sorted) files.push_back(FileOf(line));
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
    EXPECT_EQ(files.size(), kVisibleFiles.size());
}

TEST_F(ScanTree, FollowedLinksEndAtLoops) {
    RunResult run = Scan({"--follow-symlinks", "--jobs", "4", "--summary", "../summary.json", "."});
    EXPECT_EQ(run.mExit, 1);
    std::set<std::string> expected = kVisibleFiles;
    expected.insert("./music/linked/far.wav");
    EXPECT_EQ(FilesOf(run.mOut), expected);
    // Seven lines: the six visible files and far.wav. A scan that went round the loop even once
    // would add paths below ./music/loop.
    EXPECT_EQ(Lines(run.mOut).size(), expected.size());
    Json summary = ParseJson(ReadText(mBase + "/summary.json"));
    EXPECT_EQ(summary["skipped"], Json::parse(R"J([
        {"file": "./music/loop", "reason": "loop: leads back to a folder above it"}])J"));
    // With following switched on, a loop is listed under "skipped" and does not count as a link
    // left alone.
    EXPECT_EQ(summary["linksNotFollowed"], 0);
}

TEST_F(ScanTree, BrokenAndSelfLinksAreReportedWhenFollowed) {
    // The first link names a file that does not exist, the second names itself. An ordinary scan
    // passes over both in silence; only resolving them brings out the two system errors.
    ASSERT_EQ(::symlink("missing.wav", (mTree + "/dangling.wav").c_str()), 0);
    ASSERT_EQ(::symlink("self.wav", (mTree + "/self.wav").c_str()), 0);
    RunResult quiet = Scan({"."});
    EXPECT_EQ(FilesOf(quiet.mOut), kVisibleFiles);
    RunResult run = Scan({"--follow-symlinks", "."});
    EXPECT_EQ(LineFor(run.mOut, "./dangling.wav"),
              "{\"file\": \"./dangling.wav\", \"error\": \"No such file or directory\"}");
    EXPECT_EQ(LineFor(run.mOut, "./self.wav"),
              "{\"file\": \"./self.wav\", \"error\": \"Too many levels of symbolic links\"}");
}

TEST_F(ScanTree, Filters) {
    struct Case {
        std::vector<std::string> mArgs;
        std::set<std::string> mFiles;
    };
    const Case cases[] = {
        {{"--include", "*.wav"},
         {"./music/tone-8k-mono.wav", "./music/tone-22k-stereo.wav", "./music/deep/again.wav",
          "./empty.wav"}},
        {{"--include", "*.txt", "--include", "again*"}, {"./notes.txt", "./music/deep/again.wav"}},
        // A pattern without '/' on a folder's name prunes the whole folder.
        {{"--exclude", "deep", "--exclude", "fifo"},
         {"./music/tone-8k-mono.wav", "./music/tone-22k-stereo.wav", "./empty.wav", "./notes.txt"}},
        // With a '/', the pattern is matched against the path below the root and '*' stops at '/'.
        {{"--exclude", "music/*.wav"},
         {"./music/deep/again.wav", "./empty.wav", "./notes.txt", "./fifo"}},
        {{"--include", "*.wav", "--exclude", "tone-*"}, {"./music/deep/again.wav", "./empty.wav"}},
        {{"--hidden", "--include=secret.wav"}, {"./.hidden/secret.wav"}},
        {{"--include", "*.WAV", "--exclude", "DEEP"},
         {"./music/tone-8k-mono.wav", "./music/tone-22k-stereo.wav", "./empty.wav"}},
        {{"--case-sensitive-glob", "--include", "*.WAV"}, {}},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& arg : c.mArgs) name += arg + " ";
        SCOPED_TRACE(name);
        std::vector<std::string> args = c.mArgs;
        args.push_back(".");
        EXPECT_EQ(FilesOf(Scan(args).mOut), c.mFiles);
    }
}

TEST_F(ScanTree, ExitCodes) {
    // Exit code 0 needs every file found to be recognised. A root may be a folder or a single
    // file.
    EXPECT_EQ(Scan({"music/deep", "music/tone-8k-mono.wav"}).mExit, 0);
    // A hidden root given by name is scanned.
    EXPECT_EQ(FilesOf(Scan({".hidden"}).mOut), std::set<std::string>{".hidden/secret.wav"});
    RunResult missing = Scan({"music/deep", "gone"});
    EXPECT_EQ(missing.mExit, 1);
    EXPECT_EQ(LineFor(missing.mOut, "gone"),
              "{\"file\": \"gone\", \"error\": \"No such file or directory\"}");
    EXPECT_TRUE(Contains(missing.mErr, "gone: No such file or directory")) << missing.mErr;

    // Mistakes in the command line: a missing root, job counts of 0 and 257 or no number at all,
    // unknown names, and output files that cannot be created.
    const std::vector<std::string> usage[] = {
        {},
        {"--jobs", "0", "."},
        {"--jobs", "many", "."},
        {"--jobs", "257", "."},
        {"--jobs"},
        {"--bogus", "."},
        {"--type", "NOPE", "."},
        {"--output", "/nonexistent/folder/out.json", "."},
        {"--summary", "/nonexistent/folder/summary.json", "."},
    };
    for (const std::vector<std::string>& args : usage) {
        std::string name;
        for (const std::string& arg : args) name += arg + " ";
        SCOPED_TRACE(name);
        RunResult run = Scan(args);
        // 2 sets a refused command apart from 1, a scan that ran but met problem files. The empty
        // stdout shows that even a bad --summary path is noticed before the first result line.
        EXPECT_EQ(run.mExit, 2);
        EXPECT_EQ(run.mOut, "");
        EXPECT_TRUE(Contains(run.mErr, "qvprobe scan: ")) << run.mErr;
    }
    RunResult help = Scan({"--help"});
    EXPECT_EQ(help.mExit, 0);
    EXPECT_TRUE(Contains(help.mOut, "usage: qvprobe scan")) << help.mOut;
}

TEST_F(ScanTree, UnreadableFilesAndFoldersAreReportedAndTheScanGoesOn) {
    // Root ignores permission bits, so under root the scan has to run as another user, who must be
    // able to start the program.
    if (::geteuid() == 0 && !NobodyCanRunQvprobe())
        GTEST_SKIP() << "qvprobe lies where an unprivileged user cannot run it";
    CopyFixture("tone-8k-mono.wav", mTree + "/locked.wav");
    ASSERT_EQ(::chmod((mTree + "/locked.wav").c_str(), 0), 0);
    // Without rights the folder cannot be listed, so it gets one line of its own and again.wav
    // inside it is never seen. The mode is restored right after the run so that TearDown can
    // delete the contents.
    ASSERT_EQ(::chmod((mTree + "/music/deep").c_str(), 0), 0);
    // Run without root's rights, the summary still has to be writable.
    ASSERT_EQ(::chmod(mBase.c_str(), 0777), 0);
    RunResult run = Scan({"--summary", "../summary.json", "."}, ::geteuid() == 0);
    ::chmod((mTree + "/music/deep").c_str(), 0755);
    EXPECT_EQ(run.mExit, 1) << run.mErr;
    EXPECT_EQ(LineFor(run.mOut, "./locked.wav"),
              "{\"file\": \"./locked.wav\", \"error\": \"Permission denied\"}");
    EXPECT_EQ(LineFor(run.mOut, "./music/deep"),
              "{\"file\": \"./music/deep\", \"error\": \"Permission denied\"}");
    EXPECT_EQ(ParseJson(LineFor(run.mOut, "./music/tone-8k-mono.wav"))["parser"], "WAV");
    Json summary = ParseJson(ReadText(mBase + "/summary.json"));
    // One less than in the full scan, since again.wav lies in the closed folder.
    EXPECT_EQ(summary["recognised"], 2);
    EXPECT_EQ(summary["notRecognised"], 2);
    // The FIFO, locked.wav and the folder music/deep.
    EXPECT_EQ(summary["unreadable"], 3);
}

TEST_F(ScanTree, OutputFileAndProgressLines) {
    // The output file lies in the scanned folder and must not be parsed as part of it.
    RunResult run = Scan({"--output", "music/out.json", "--progress", "--jobs", "2", "music"});
    EXPECT_EQ(run.mExit, 0) << run.mErr;
    EXPECT_EQ(run.mOut, "");
    EXPECT_EQ(FilesOf(ReadText(mTree + "/music/out.json")),
              (std::set<std::string>{"music/tone-8k-mono.wav", "music/tone-22k-stereo.wav",
                                     "music/deep/again.wav"}));
    // The last progress line, then the readable summary.
    EXPECT_TRUE(Contains(run.mErr, "scan: 3/3 files, ")) << run.mErr;
    EXPECT_TRUE(Contains(run.mErr, "scan: 3 files in ")) << run.mErr;
    EXPECT_TRUE(Contains(run.mErr, "by parser:\n         3  WAV\n")) << run.mErr;

    ::unlink((mTree + "/music/out.json").c_str());
    // out.json is deleted first: this run does not name it as its output, so it would be scanned
    // as a fourth file.
    RunResult quiet = Scan({"--quiet", "--progress", "music"});
    // The rate, as in "5/s, ", stands in progress lines but not in the summary, so its absence
    // shows that --quiet overrides --progress and leaves the summary alone.
    EXPECT_FALSE(Contains(quiet.mErr, "/s, ")) << quiet.mErr;
    EXPECT_TRUE(Contains(quiet.mErr, "scan: 3 files in ")) << quiet.mErr;
}

TEST_F(ScanTree, BarOnATerminal) {
    RunResult run;
    std::string shown;
    if (!ScanOnTerminal({"music"}, run, shown)) GTEST_SKIP() << "no pseudo-terminal";
    EXPECT_EQ(run.mExit, 0);
    // The final bar is full, fits the 100 columns, and ends its line before the summary.
    size_t bar = shown.rfind("\r[");
    ASSERT_NE(bar, std::string::npos) << shown;
    size_t end = shown.find("\033[K", bar);
    ASSERT_NE(end, std::string::npos) << shown;
    // Leaves out the carriage return before the bar and the erase sequence after it, neither of
    // which takes up a column.
    std::string last = shown.substr(bar + 1, end - bar - 1);
    EXPECT_LT(last.size(), 100u) << last;
    EXPECT_TRUE(Contains(last, "#] 3/3 files, ")) << last;
    // An unfilled cell is a dot. Only the part up to ']' is searched, because the figures after it
    // may contain a decimal point.
    EXPECT_EQ(last.substr(0, last.find(']')).find('.'), std::string::npos) << last;
    // The terminal turns the program's "\n" into "\r\n", hence the "\r" expected here.
    EXPECT_TRUE(Contains(shown, "\033[K\r\nscan: 3 files in ")) << shown;

    ASSERT_TRUE(ScanOnTerminal({"--quiet", "music"}, run, shown));
    EXPECT_EQ(run.mExit, 0);
    EXPECT_FALSE(Contains(shown, "\r[")) << shown;
    EXPECT_TRUE(Contains(shown, "scan: 3 files in ")) << shown;
}

// A folder of transport streams from two muxers: every one is MPEGTS with its
// MIME type (time-stamped 192-byte packets are video/vnd.dlna.mpeg-tts), no
// UPnP class (the TS parser sets none), and the profile the DLNA tables give.
TEST(ScanTransportStreams, EveryFixtureIsClassified) {
    struct Case {
        const char* mFile;
        const char* mMime;
        const char* mProfile;  // "" for none
    } const cases[] = {
        {"mpeg2_sd_mp2.ts", "video/mpeg", "MPEG_TS_SD_NA_MPEG1_L2_ISO"},
        {"mpeg2_sd_ac3.ts", "video/mpeg", "MPEG_TS_SD_NA_ISO"},
        {"mpeg2_pal_ac3.ts", "video/mpeg", "MPEG_TS_SD_EU_ISO"},
        {"gst_mpeg2_ac3.ts", "video/mpeg", "MPEG_TS_SD_NA_ISO"},
        {"h264_ac3_1080i.ts", "video/mpeg", "AVC_TS_NA_ISO"},
        {"h264_aac_latm_sd.ts", "video/mpeg", "AVC_TS_EU_ISO"},
        // 176x144 is in no AVC_TS resolution list (nor ADTS AAC, DTS or LPCM in any row).
        {"h264_aac.ts", "video/mpeg", ""},
        {"h264_aac_latm.ts", "video/mpeg", ""},
        {"h264_eac3.ts", "video/mpeg", ""},
        {"h264_dts.ts", "video/mpeg", ""},
        {"hls_segment.ts", "video/mpeg", ""},
        {"gst_h264_aac.ts", "video/mpeg", ""},
        {"h264_lpcm.m2ts", "video/vnd.dlna.mpeg-tts", ""},
        {"gst_h264_ac3.m2ts", "video/vnd.dlna.mpeg-tts", ""},
    };
    char pattern[] = "/tmp/qvscan-ts-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string base = pattern, tree = base + "/ts";
    ASSERT_EQ(::mkdir(tree.c_str(), 0755), 0);
    for (const Case& c : cases)
        WriteText(tree + "/" + c.mFile, ReadText(DataPath("ts/") + c.mFile));

    RunResult run = RunQvprobe(tree, {"scan", "--summary", "../summary.json", "."});
    std::string summary = ReadText(base + "/summary.json");
    std::system(("rm -rf '" + base + "'").c_str());

    EXPECT_EQ(run.mExit, 0) << run.mErr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        std::string line = LineFor(run.mOut, std::string("./") + c.mFile);
        EXPECT_TRUE(Contains(line, "\"parser\": \"MPEGTS\"")) << line;
        EXPECT_TRUE(Contains(line, std::string("\"mt\": \"") + c.mMime + "\"")) << line;
        EXPECT_TRUE(Contains(line, "\"cn\": \"item.videoItem\"")) << line;
        if (*c.mProfile) {
            EXPECT_TRUE(Contains(line, std::string("\"dl\": \"DLNA.ORG_PN=") + c.mProfile + "\""))
                << line;
        } else {
            EXPECT_FALSE(Contains(line, "\"dl\": ")) << line;
        }
    }
    for (const char* part : {
             "\"files\": 14, \"recognised\": 14, \"notRecognised\": 0, \"unreadable\": 0",
             "\"byParser\": {\"MPEGTS\": 14}",
             "\"byMimeType\": {\"video/mpeg\": 12, \"video/vnd.dlna.mpeg-tts\": 2}",
             "\"byClass\": {\"item.videoItem\": 14}",
             "\"byProfile\": {\"(none)\": 8, \"AVC_TS_EU_ISO\": 1, \"AVC_TS_NA_ISO\": 1, "
             "\"MPEG_TS_SD_EU_ISO\": 1, \"MPEG_TS_SD_NA_ISO\": 2, \"MPEG_TS_SD_NA_MPEG1_L2_ISO\": "
             "1}",
         }) {
        EXPECT_TRUE(Contains(summary, part)) << part << "\n" << summary;
    }
}

TEST(ScanGlob, BaseNameOrRelativePath) {
    EXPECT_TRUE(ScanGlobMatches("*.wav", "a/b/c.wav"));
    EXPECT_FALSE(ScanGlobMatches("*.wav", "a.wav/c.mp3"));
    EXPECT_TRUE(ScanGlobMatches("a/*/c.wav", "a/b/c.wav"));
    EXPECT_FALSE(ScanGlobMatches("a/*.wav", "a/b/c.wav"));
    // Letters in either case unless asked, in base names and paths alike.
    EXPECT_TRUE(ScanGlobMatches("*.mp3", "a/Song.MP3"));
    EXPECT_TRUE(ScanGlobMatches("Music/*/*.Mp3", "music/b/c.mP3"));
    EXPECT_FALSE(ScanGlobMatches("*.mp3", "a/Song.MP3", true));
    EXPECT_FALSE(ScanGlobMatches("Music/*/*.mp3", "music/b/c.mp3", true));
    EXPECT_TRUE(ScanGlobMatches("*.MP3", "a/Song.MP3", true));
}

TEST(ScanProgressFormat, BarFitsAndTellsTimeLeft) {
    ScanProgressState state;
    state.mFound = 100;
    state.mDone = 50;
    state.mBytesRead = 3 * 1024 * 1024 + 512 * 1024;
    state.mSeconds = 10;
    state.mfWalkDone = true;
    // 5 files/s and 50 to go: ten seconds left.
    EXPECT_EQ(FormatScanStatus(state), "50/100 files, 5/s, 3.5 MiB read, 0:10 elapsed, 0:10 left");
    // At 40 columns only the length is checked, as the figures may leave no room for a bar.
    for (unsigned width : {40u, 80u, 200u}) {
        SCOPED_TRACE(width);
        std::string bar = FormatScanBar(state, width);
        EXPECT_LT(bar.size(), width);
        // An 80-column terminal still has room for a bar.
        if (width < 80) continue;
        ASSERT_EQ(bar[0], '[') << bar;
        double filled = static_cast<double>(std::count(bar.begin(), bar.end(), '#'));
        // The cells between the brackets less the filled ones. At 50 of 100 the two halves may
        // differ by one cell when their number is odd.
        double empty = static_cast<double>(bar.find(']')) - 1 - filled;
        EXPECT_NEAR(filled, empty, 1) << bar;
    }
    // While the walk still runs the total may grow, shown by "100+". With nothing done there is no
    // rate to work out the time left from. 3725 s is 1 h, 2 min and 5 s.
    state.mfWalkDone = false;
    state.mDone = 0;
    state.mSeconds = 3725;
    EXPECT_EQ(FormatScanStatus(state),
              "0/100+ files, 0/s, 3.5 MiB read, 1:02:05 elapsed, -:-- left");
}

}  // namespace
