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
    // aAddressSpace, when not 0, caps the process's address space.
    ProbeRun Probe(const std::vector<std::string>& aArgs, rlim_t aAddressSpace = 0,
                   const std::string& aCwd = "") {
        std::string out = mDir + "/.stdout", err = mDir + "/.stderr";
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
        if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
            run.mExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.mOut = ReadText(out);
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

// About 31 MB of playlist whose JSON is about 51 MB: holding it, or its text
// form beside it, does not fit in 128 MiB.
std::string WriteBigPlaylist(const std::string& aPath) {
    FILE* file = std::fopen(aPath.c_str(), "w");
    if (!file) return "";
    std::fputs("#EXTM3U\n", file);
    for (unsigned i = 0; i < kBigPlaylistEntries; ++i) {
        std::fprintf(file,
                     "#EXTINF:215,Artist number %u - A rather long song title, live version\n"
                     "music/Artist number %u/Album of the year/%06u - A rather long title.mp3\n",
                     i, i, i);
    }
    std::fclose(file);
    return aPath;
}

bool UnderEmulatorOrSanitizer() {
#ifdef QV_TEST_ASAN
    return true;
#else
    return std::string(QVPROBE_PATH).find("-emulated") != std::string::npos;
#endif
}

TEST_F(HostileInput, PlaylistOfAnyLengthInFlatMemory) {
    if (UnderEmulatorOrSanitizer())
        GTEST_SKIP() << "the sanitizer or the emulator reserves more address space than the cap";
    std::string playlist = WriteBigPlaylist(mDir + "/big.m3u");
    ASSERT_FALSE(playlist.empty());
    constexpr rlim_t kCap = 128u << 20;
    ProbeRun run = Probe({"--json", playlist}, kCap);
    EXPECT_EQ(run.mExit, 0) << run.mErr;
    EXPECT_EQ(run.mErr, "");
    ASSERT_FALSE(run.mOut.empty());
    EXPECT_EQ(run.mOut.find('\n'), run.mOut.size() - 1);
    Json json = ParseJson(run.mOut);
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json["parser"], "M3U");
    EXPECT_FALSE(json.contains("error"));
    ASSERT_EQ(json["entries"].size(), kBigPlaylistEntries);
    const Json& last = json["entries"].back();
    EXPECT_EQ(last["title"], "Artist number 199999 - A rather long song title, live version");
    EXPECT_EQ(last["uri"], mDir +
                               "/music/Artist number 199999/Album of the year/199999 - A "
                               "rather long title.mp3");
    EXPECT_EQ(last["duration"], 215);

    // In a scan the playlist is one file among others, under the same cap.
    Copy("wav/pcm16_mono_16000.wav", mDir + "/tone.wav");
    ProbeRun scan = Probe({"scan", "--quiet", "--jobs", "2", "--sort", "."}, kCap);
    EXPECT_EQ(scan.mExit, 0) << scan.mErr;
    std::vector<Json> lines = ParseJsonLines(scan.mOut);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["file"], "./big.m3u");
    EXPECT_EQ(lines[0]["entries"].size(), kBigPlaylistEntries);
    EXPECT_EQ(lines[1]["file"], "./tone.wav");
    EXPECT_EQ(lines[1]["parser"], "WAV");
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
