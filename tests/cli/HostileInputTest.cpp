// qvprobe on inputs that once took it down or hid files: playlists far larger
// than memory allows to hold, names that are not UTF-8, trees deeper than
// PATH_MAX, and special files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/CliJson.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/RunCommand.h"

#if defined(__SANITIZE_ADDRESS__)
#define QV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_TEST_ASAN 1
#endif
#endif

namespace {

struct ProbeRun {
    int mExit = -1;
    std::string mOut;
    std::string mErr;
    long mPeakKiB = 0;  // the most memory the run held (resident set)
};

std::string ReadText(const std::string& aPath) {
    std::ifstream in(aPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class HostileInput : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        mDir = std::string(tmp ? tmp : "/tmp") + "/qvprobe_hostile_" + std::to_string(::getpid());
        ::mkdir(mDir.c_str(), 0700);
    }
    void TearDown() override { RunCommand("rm -rf " + ShellQuote(mDir)); }

    // Runs qvprobe in aCwd (mDir by default) with stdout and stderr in files;
    // aAddressSpace, when not 0, caps the process's address space. With
    // aOutName, stdout stays in that file of mDir, unread.
    ProbeRun Probe(const std::vector<std::string>& aArgs, rlim_t aAddressSpace = 0,
                   const std::string& aCwd = "", const std::string& aOutName = "") {
        std::string out = mDir + "/" + (aOutName.empty() ? ".stdout" : aOutName);
        std::string err = mDir + "/.stderr";
        int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(outFd, 1);
            ::dup2(errFd, 2);
            if (::chdir((aCwd.empty() ? mDir : aCwd).c_str()) != 0) ::_exit(126);
            ::alarm(120);
            if (aAddressSpace) {
                struct rlimit limit = {aAddressSpace, aAddressSpace};
                if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
            }
            // AddressSanitizer keeps freed memory from reuse for a while (256
            // MiB by default): with a small quarantine the resident set shows
            // what the program holds.
            const char* asan = std::getenv("ASAN_OPTIONS");
            std::string options = std::string(asan ? asan : "") + ":quarantine_size_mb=4";
            ::setenv("ASAN_OPTIONS", options.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(QVPROBE_PATH)};
            for (const std::string& arg : aArgs) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            ::execv(QVPROBE_PATH, argv.data());
            ::_exit(127);
        }
        ::close(outFd);
        ::close(errFd);
        ProbeRun run;
        int status = 0;
        struct rusage usage = {};
        if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid)
            run.mExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.mPeakKiB = usage.ru_maxrss;
        if (aOutName.empty()) run.mOut = ReadText(out);
        run.mErr = ReadText(err);
        return run;
    }

    void Copy(const std::string& aFixture, const std::string& aTo) {
        std::vector<uint8_t> bytes = ReadDataFile(aFixture);
        std::ofstream(aTo, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    std::string mDir;
};

constexpr unsigned kBigPlaylistEntries = 200000;
constexpr unsigned kSmallPlaylistEntries = 20000;

// About 31 MB of playlist whose JSON is about 51 MB at kBigPlaylistEntries:
// holding it, or its text form beside it, does not fit in 128 MiB.
std::string WritePlaylist(const std::string& aPath, unsigned aEntries) {
    FILE* file = std::fopen(aPath.c_str(), "w");
    if (!file) return "";
    std::fputs("#EXTM3U\n", file);
    for (unsigned i = 0; i < aEntries; ++i) {
        std::fprintf(file,
                     "#EXTINF:215,Artist number %u - A rather long song title, live version\n"
                     "music/Artist number %u/Album of the year/%06u - A rather long title.mp3\n",
                     i, i, i);
    }
    std::fclose(file);
    return aPath;
}

// A cap on the address space says nothing under a sanitizer (it reserves
// terabytes of shadow) or an emulator (it reserves the guest's space).
bool UnderEmulatorOrSanitizer() {
#ifdef QV_TEST_ASAN
    return true;
#else
    return std::string(QVPROBE_PATH).find("-emulated") != std::string::npos;
#endif
}

// The entries of the first line, checked to the last one.
void ExpectWholePlaylist(const ProbeRun& aRun, const std::string& aDir, unsigned aEntries) {
    EXPECT_EQ(aRun.mExit, 0) << aRun.mErr;
    EXPECT_EQ(aRun.mErr, "");
    ASSERT_FALSE(aRun.mOut.empty());
    EXPECT_EQ(aRun.mOut.find('\n'), aRun.mOut.size() - 1);
    Json json = ParseJson(aRun.mOut);
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json["parser"], "M3U");
    EXPECT_FALSE(json.contains("error"));
    ASSERT_EQ(json["entries"].size(), aEntries);
    const Json& last = json["entries"].back();
    std::string n = std::to_string(aEntries - 1);
    EXPECT_EQ(last["title"], "Artist number " + n + " - A rather long song title, live version");
    EXPECT_EQ(last["uri"], aDir + "/music/Artist number " + n + "/Album of the year/" +
                               std::string(6 - n.size(), '0') + n + " - A rather long title.mp3");
    EXPECT_EQ(last["duration"], 215);
}

// Ten times the entries cost no more memory: what the run holds stays flat
// (this form runs under the sanitizers and the emulator too), and natively a
// cap on the address space that the whole JSON would not fit in is kept.
TEST_F(HostileInput, PlaylistOfAnyLengthInFlatMemory) {
    std::string small = WritePlaylist(mDir + "/small.m3u", kSmallPlaylistEntries);
    std::string big = WritePlaylist(mDir + "/big.m3u", kBigPlaylistEntries);
    ASSERT_FALSE(small.empty() || big.empty());
    // The peak of a child counts the memory it had from the test before it
    // started qvprobe: both run before the test reads anything.
    ProbeRun smallRun = Probe({"--json", small}, 0, "", "small.json");
    ProbeRun bigRun = Probe({"--json", big}, 0, "", "big.json");
    smallRun.mOut = ReadText(mDir + "/small.json");
    ExpectWholePlaylist(smallRun, mDir, kSmallPlaylistEntries);
    smallRun.mOut.clear();
    bigRun.mOut = ReadText(mDir + "/big.json");
    ExpectWholePlaylist(bigRun, mDir, kBigPlaylistEntries);
    bigRun.mOut.clear();
    // The big playlist's JSON is 46 MB more than the small one's.
    constexpr long kFlatKiB = 12 * 1024;
    EXPECT_LT(bigRun.mPeakKiB - smallRun.mPeakKiB, kFlatKiB)
        << smallRun.mPeakKiB << " KiB for the small playlist, " << bigRun.mPeakKiB
        << " for the big";

    // In a scan the playlist is one file among others.
    Copy("wav/pcm16_mono_16000.wav", mDir + "/tone.wav");
    for (const char* name : {"/small.m3u", "/small.json", "/big.json"})
        ::unlink((mDir + name).c_str());
    constexpr rlim_t kCap = 128u << 20;
    rlim_t cap = UnderEmulatorOrSanitizer() ? 0 : kCap;
    ProbeRun scan = Probe({"scan", "--quiet", "--jobs", "2", "--sort", "."}, cap);
    EXPECT_EQ(scan.mExit, 0) << scan.mErr;
    std::vector<Json> lines = ParseJsonLines(scan.mOut);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["file"], "./big.m3u");
    EXPECT_EQ(lines[0]["entries"].size(), kBigPlaylistEntries);
    EXPECT_EQ(lines[1]["file"], "./tone.wav");
    EXPECT_EQ(lines[1]["parser"], "WAV");
    if (!cap) return;
    ExpectWholePlaylist(Probe({"--json", big}, kCap), mDir, kBigPlaylistEntries);
}

// Many workers under a cap on the address space, and more files not
// recognised than the summary lists: every file gets its line, and the
// summary counts what it does not list.
TEST_F(HostileInput, CappedScanWithManyWorkersWritesEveryLine) {
    if (UnderEmulatorOrSanitizer())
        GTEST_SKIP() << "the sanitizer or the emulator reserves more address space than the cap";
    constexpr unsigned kEmpty = 3000;
    const std::string tree = mDir + "/tree";
    ::mkdir(tree.c_str(), 0700);
    for (unsigned i = 0; i < kEmpty; ++i) {
        std::string folder = tree + "/" + std::to_string(i % 10);
        ::mkdir(folder.c_str(), 0700);
        std::ofstream(folder + "/empty" + std::to_string(i) + ".mp3");
    }
    Copy("wav/pcm16_mono_16000.wav", tree + "/tone.wav");
    constexpr rlim_t kCap = 128u << 20;
    ProbeRun scan = Probe(
        {"scan", "--quiet", "--jobs", "15", "--sort", "--summary", mDir + "/summary.json", "tree"},
        kCap);
    EXPECT_EQ(scan.mExit, 1) << scan.mErr;
    EXPECT_EQ(scan.mErr, "");
    std::vector<Json> lines = ParseJsonLines(scan.mOut);
    ASSERT_EQ(lines.size(), kEmpty + 1);
    EXPECT_EQ(lines.back()["file"], "tree/tone.wav");
    EXPECT_EQ(lines.back()["parser"], "WAV");
    for (size_t i = 1; i < lines.size(); ++i)
        ASSERT_LT(lines[i - 1]["file"], lines[i]["file"]) << i;
    Json summary = ParseJson(ReadText(mDir + "/summary.json"));
    EXPECT_EQ(summary["notRecognised"], kEmpty);
    EXPECT_EQ(summary["jobs"], 15);
    const Json& listed = summary["notRecognisedFiles"];
    ASSERT_EQ(listed.size(), 1000u);
    EXPECT_EQ(listed[0]["file"], "tree/0/empty0.mp3");
    EXPECT_EQ(listed[0]["reason"], "not recognised");
    EXPECT_EQ(summary["notRecognisedFilesUnlisted"], kEmpty - 1000);
}

// Base64 (RFC 4648) decoding, to check "filePath" against the real bytes.
std::string FromBase64(const std::string& aText) {
    static const std::string kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t group = 0;
    int bits = 0;
    for (char c : aText) {
        if (c == '=') break;
        size_t digit = kDigits.find(c);
        if (digit == std::string::npos) return "<bad digit>";
        group = group << 6 | static_cast<uint32_t>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return out;
}

TEST_F(HostileInput, NamesThatAreNotUtf8KeepTheirBytes) {
    const std::string first = "song\xff.wav", second = "song\xfe.wav", plain = "caf\xc3\xa9.wav";
    for (const std::string& name : {first, second, plain})
        Copy("wav/pcm16_stereo_44100.wav", mDir + "/" + name);
    {
        std::ofstream list(mDir + "/list.m3u", std::ios::binary);
        list << "#EXTM3U\n" << first << "\n" << plain << "\n";
    }
    ProbeRun run = Probe({"--json", first, second, plain, "list.m3u"});
    EXPECT_EQ(run.mExit, 0) << run.mErr;
    std::vector<Json> lines = ParseJsonLines(run.mOut);
    ASSERT_EQ(lines.size(), 4u) << run.mOut;
    // Both show the same text; only the exact bytes tell them apart.
    EXPECT_EQ(lines[0]["file"], "song\xEF\xBF\xBD.wav");
    EXPECT_EQ(lines[1]["file"], "song\xEF\xBF\xBD.wav");
    EXPECT_EQ(FromBase64(lines[0]["filePath"]), first);
    EXPECT_EQ(FromBase64(lines[1]["filePath"]), second);
    EXPECT_EQ(lines[0]["filePath"], "c29uZ/8ud2F2");
    EXPECT_EQ(lines[2]["file"], plain);
    EXPECT_FALSE(lines[2].contains("filePath"));
    const Json& entries = lines[3]["entries"];
    ASSERT_EQ(entries.size(), 2u);
    // Entries are resolved against the playlist's folder, as given.
    EXPECT_EQ(FromBase64(entries[0]["uriPath"]), first);
    EXPECT_FALSE(entries[1].contains("uriPath"));

    ProbeRun scan = Probe({"scan", "--quiet", "--sort", "--jobs", "1", "."});
    std::set<std::string> paths;
    for (const Json& line : ParseJsonLines(scan.mOut)) {
        if (line.contains("filePath")) paths.insert(FromBase64(line["filePath"]));
    }
    EXPECT_EQ(paths, (std::set<std::string>{"./" + second, "./" + first}));
}

TEST_F(HostileInput, ScanListsEveryFileOfATreeDeeperThanPathMax) {
    // 1,500 levels of four-byte names: a path of 7,500 bytes at the bottom.
    constexpr int kDepth = 1500;
    std::vector<uint8_t> wav = ReadDataFile("wav/pcm16_mono_16000.wav");
    int folder = ::open(mDir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    std::string path = ".";
    std::set<std::string> expected;
    for (int level = 0; level < kDepth; ++level) {
        ASSERT_EQ(::mkdirat(folder, "dir", 0700), 0) << level;
        int next = ::openat(folder, "dir", O_RDONLY | O_DIRECTORY);
        ::close(folder);
        ASSERT_GE(next, 0) << level;
        folder = next;
        path += "/dir";
        if (level % 500 == 499 || level == 3) {
            int file = ::openat(folder, "tone.wav", O_WRONLY | O_CREAT, 0600);
            ASSERT_GE(file, 0);
            ASSERT_EQ(::write(file, wav.data(), wav.size()), static_cast<ssize_t>(wav.size()));
            ::close(file);
            expected.insert(path + "/tone.wav");
        }
    }
    ::close(folder);
    ASSERT_GT(path.size(), static_cast<size_t>(PATH_MAX));
    ProbeRun run = Probe({"scan", "--quiet", "--jobs", "2", "--sort", "."});
    EXPECT_EQ(run.mExit, 0) << run.mErr.substr(0, 400);
    std::set<std::string> listed;
    for (const Json& line : ParseJsonLines(run.mOut)) {
        listed.insert(line.value("file", ""));
        // Found and described: a path too long for the system is opened in pieces.
        EXPECT_EQ(line.value("parser", ""), "WAV") << line.dump().substr(0, 200);
    }
    EXPECT_EQ(listed, expected);
    // The deepest file probed on its own, by its full path.
    ProbeRun probe = Probe({"--json", *expected.rbegin()});
    EXPECT_EQ(probe.mExit, 0);
    EXPECT_EQ(ParseJson(probe.mOut).value("parser", ""), "WAV");
}

TEST_F(HostileInput, SpecialFilesHaveOneWording) {
    ASSERT_EQ(::mkfifo((mDir + "/fifo").c_str(), 0600), 0);
    struct Case {
        std::string mPath;
        const char* mReason;
    } cases[] = {
        {mDir + "/fifo", "not a regular file (FIFO)"},
        {"/dev/null", "not a regular file (character device)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mPath);
        ProbeRun probe = Probe({"--json", c.mPath});
        EXPECT_EQ(probe.mExit, 3);
        EXPECT_EQ(ParseJson(probe.mOut), Json({{"file", c.mPath}, {"error", c.mReason}}));
        ProbeRun text = Probe({c.mPath});
        EXPECT_EQ(text.mOut, c.mPath + ": " + c.mReason + "\n");
        ProbeRun scan = Probe({"scan", "--quiet", c.mPath});
        EXPECT_EQ(scan.mExit, 1);
        EXPECT_EQ(ParseJson(scan.mOut), Json({{"file", c.mPath}, {"error", c.mReason}}));
    }
}

}  // namespace
