// `qvprobe cover` against the pictures peer tools extract from the fixtures
// (tests/data/make-covers.sh wrote them next to each fixture).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/cli/CliJson.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/RunCommand.h"

namespace {

// A file that does not open gives an empty string, not an error. Callers that need the file must
// check for that, as JsonSaysHowThePictureIsStored does when it tries .jpg and then .png.
std::string ReadText(const std::string& aPath) {
    std::ifstream in(aPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// aArgs is pasted into a shell command line, so paths need ShellQuote, and a caller may append a
// redirection such as " >" and a file.
CommandResult Qvprobe(const std::string& aArgs) {
    return RunCommand(std::string(QVPROBE_PATH) + " " + aArgs);
}

struct Expected {
    std::string mFixture;  // below tests/data
    std::string mPicture;  // the peer's bytes
};

// Finds the expected pictures by name: "flac/cd_flac.flac.cover.jpg" becomes the fixture
// "flac/cd_flac.flac" with that file's bytes. The directory walk has no fixed order, so callers
// must not rely on the order of the result.
std::vector<Expected> PeerCovers() {
    std::vector<Expected> covers;
    const std::filesystem::path root(QV_TEST_DATA_DIR);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string path = std::filesystem::relative(entry.path(), root).string();
        for (const char* suffix : {".cover.jpg", ".cover.png"}) {
            std::string tail(suffix);
            // The strict comparison keeps a file named just ".cover.jpg" from becoming a fixture
            // with an empty name.
            if (path.size() > tail.size() &&
                path.compare(path.size() - tail.size(), tail.size(), tail) == 0)
                covers.push_back(
                    {path.substr(0, path.size() - tail.size()), ReadText(entry.path().string())});
        }
    }
    return covers;
}

// Guards the expected bytes themselves: an empty or truncated peer file must not count as a valid
// answer. A JPEG has to open with FF D8 FF and close with FF D9, a PNG has to close with its IEND
// chunk and that chunk's checksum.
bool BeginsEndsAsImage(const std::string& aBytes) {
    static const std::string kJpegStart("\xFF\xD8\xFF", 3), kJpegEnd("\xFF\xD9", 2);
    static const std::string kPngStart("\x89PNG", 4), kPngEnd("IEND\xAE\x42\x60\x82", 8);
    auto starts = [&](const std::string& aHead) {
        return aBytes.compare(0, aHead.size(), aHead) == 0;
    };
    auto ends = [&](const std::string& aTail) {
        // The length is tested first because the subtraction is unsigned and would wrap around on
        // input shorter than the tail.
        return aBytes.size() >= aTail.size() &&
               aBytes.compare(aBytes.size() - aTail.size(), aTail.size(), aTail) == 0;
    };
    return (starts(kJpegStart) && ends(kJpegEnd)) || (starts(kPngStart) && ends(kPngEnd));
}

TEST(QvprobeCover, EveryLocatedPictureEqualsThePeersBytes) {
    std::vector<Expected> covers = PeerCovers();
    // Without a lower bound, a data folder with no covers in it would let the loop below pass
    // without checking anything.
    ASSERT_GE(covers.size(), 7u);
    for (const Expected& cover : covers) {
        SCOPED_TRACE(cover.mFixture);
        ASSERT_TRUE(BeginsEndsAsImage(cover.mPicture));
        CommandResult result = Qvprobe("cover " + ShellQuote(DataPath(cover.mFixture)));
        EXPECT_EQ(result.mExitCode, 0) << result.mStderr;
        EXPECT_EQ(result.mStderr, "");
        // The comparison sits inside EXPECT_TRUE so that a failure prints the two sizes and not
        // the binary contents.
        EXPECT_TRUE(result.mStdout == cover.mPicture)
            << result.mStdout.size() << " bytes written, the peer found " << cover.mPicture.size();
    }
}

// No fixture whose record locates a picture lacks the peer's bytes.
TEST(QvprobeCover, EveryFixtureWithAPictureHasThePeersBytes) {
    std::vector<Expected> covers = PeerCovers();
    std::vector<std::string> withPicture;
    const std::filesystem::path root(QV_TEST_DATA_DIR);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string ext = entry.path().extension().string();
        // Scripts and text files in the data folder are not media fixtures. The extracted covers
        // are left out further down, since they lie among the fixtures and are images themselves.
        if (!entry.is_regular_file() || ext == ".sh" || ext == ".txt") continue;
        std::string path = std::filesystem::relative(entry.path(), root).string();
        if (path.find(".cover.") != std::string::npos) continue;
        CommandResult result = Qvprobe("--json " + ShellQuote(entry.path().string()));
        Json json = ParseJson(result.mStdout);
        // Output that is not JSON comes back as a discarded value, so the type is tested before
        // the key. Such a file counts as having no picture here.
        if (json.is_object() && json.contains("picture")) withPicture.push_back(path);
    }
    for (const std::string& path : withPicture) {
        bool found = false;
        for (const Expected& cover : covers) found = found || cover.mFixture == path;
        EXPECT_TRUE(found) << path << " has a picture the peers were not asked for";
    }
}

// Base64 (RFC 4648) of the test's own, to check the located text.
std::string FromBase64(const std::string& aText) {
    static const std::string kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Collects six bits per digit and emits a byte as soon as eight are waiting. "/9j/" gives FF
    // after the second digit with 4 bits left over, D8 after the third with 2 left, and FF after
    // the fourth with none. Older bits stay in group and are masked off on output.
    uint32_t group = 0;
    int bits = 0;
    for (char c : aText) {
        size_t digit = kDigits.find(c);
        // Padding, or any other character outside the alphabet, ends the decoding, and what was
        // decoded so far is returned.
        if (digit == std::string::npos) break;
        group = group << 6 | static_cast<uint32_t>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return out;
}

// "picture" tells a consumer how to get the image from the stored bytes: as
// they are, or decoded from Base64 with the image dataOffset bytes in.
TEST(QvprobeCover, JsonSaysHowThePictureIsStored) {
    struct Case {
        const char* mFixture;
        const char* mEncoding;
    } cases[] = {
        {"mp3/v24_tdrc.mp3", "none"},
        {"flac/cd_flac.flac", "none"},
        {"ogg/vorbis_oggenc.ogg", "base64-flac-picture"},
        {"ogg/opus_opusenc.opus", "base64-flac-picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFixture);
        std::string peer = ReadText(DataPath(std::string(c.mFixture) + ".cover.jpg"));
        if (peer.empty()) peer = ReadText(DataPath(std::string(c.mFixture) + ".cover.png"));
        ASSERT_FALSE(peer.empty());
        CommandResult result = Qvprobe("--json " + ShellQuote(DataPath(c.mFixture)));
        // An object without the key yields null here, which the next assertion reports together
        // with the whole output.
        Json picture = ParseJson(result.mStdout)["picture"];
        ASSERT_TRUE(picture.is_object()) << result.mStdout;
        EXPECT_EQ(picture["encoding"], c.mEncoding);
        // offset and size are positions in the fixture file, so this is the stored form: the image
        // itself, or its Base64 text.
        std::string stored =
            ReadText(DataPath(c.mFixture))
                .substr(picture["offset"].get<size_t>(), picture["size"].get<size_t>());
        size_t dataOffset = picture["dataOffset"].get<size_t>();
        if (std::string(c.mEncoding) == "none") {
            EXPECT_EQ(dataOffset, 0u);
            EXPECT_TRUE(stored == peer);
        } else {
            // dataOffset counts decoded bytes, not characters of the text. A FLAC picture block
            // has 32 bytes of fixed fields plus the MIME type and description before the image, so
            // "image/jpeg" without a description puts the image at 42.
            EXPECT_TRUE(FromBase64(stored).substr(dataOffset, peer.size()) == peer);
        }
        CommandResult text = Qvprobe(ShellQuote(DataPath(c.mFixture)));
        // The text form names the encoding only when the stored bytes need decoding, so "none"
        // must not appear there.
        EXPECT_EQ(text.mStdout.find(c.mEncoding) != std::string::npos,
                  std::string(c.mEncoding) != "none")
            << text.mStdout;
    }
}

// Gives each test an empty folder of its own and deletes it afterwards. The tests check exact
// listings of that folder, so anything a helper puts there has to be gone before Listing is
// called.
class CoverFiles : public ::testing::Test {
  protected:
    // The process id keeps test programs running at the same time apart. Tests within one process
    // get the same path again, which is why TearDown has to remove it.
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        mDir = std::string(tmp ? tmp : "/tmp") + "/qvprobe_cover_" + std::to_string(::getpid());
        ::mkdir(mDir.c_str(), 0700);
    }
    void TearDown() override { RunCommand("rm -rf " + ShellQuote(mDir)); }

    // qvprobe cover with files limited to aFileSize bytes (a write past it
    // fails with EFBIG); the exit code, and stderr in aError.
    int CoverUnderFileSizeCap(const std::string& aOut, const std::string& aFixture,
                              rlim_t aFileSize, std::string& aError) {
        // This file lies in mDir too, so it is deleted once read; otherwise it would show up in
        // Listing. The cap applies to it as well, so aFileSize must leave room for the message.
        std::string err = mDir + "/.stderr";
        pid_t pid = ::fork();
        // The child sets everything up before it becomes qvprobe, since the limit, the ignored
        // signal and the redirected stderr all survive exec. With SIGXFSZ at its default, an
        // oversized write would kill the process and there would be no EFBIG to report. If exec
        // fails, _exit leaves with 127 and does not run the test program's own cleanup.
        if (pid == 0) {
            int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 2);
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {aFileSize, aFileSize};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::string fixture = DataPath(aFixture);
            ::execl(QVPROBE_PATH, QVPROBE_PATH, "cover", "-o", aOut.c_str(), fixture.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        aError = ReadText(err);
        std::remove(err.c_str());
        // A run ended by a signal gives -1, which no expected exit code matches.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The names in mDir.
    std::vector<std::string> Listing() const {
        // Names starting with a dot are included, so a hidden temporary file left behind is
        // noticed. Sorting makes the result comparable, as the directory order is unspecified.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mDir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string mDir;
};

// A write that fails (the file-size cap, a full device) leaves OUT as it was
// and no temporary file beside it; the message names the write's error.
TEST_F(CoverFiles, AFailedWriteKeepsTheExistingOutput) {
    const std::string out = mDir + "/cover.jpg", fixture = "flac/cd_flac.flac";
    // The stream is a temporary, so the text is flushed and the file closed by the end of this
    // statement, before the mode is changed and qvprobe runs.
    std::ofstream(out) << "the cover of before";
    ::chmod(out.c_str(), 0640);
    std::string error;
    // The fixture's front cover has 1001 bytes, so a cap of 100 is certain to stop the write
    // midway.
    EXPECT_EQ(CoverUnderFileSizeCap(out, fixture, 100, error), 3);
    EXPECT_EQ(error, "qvprobe cover: cannot write " + out + ": " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(ReadText(out), "the cover of before");
    EXPECT_EQ(Listing(), std::vector<std::string>{"cover.jpg"});

    // Without the cap the picture replaces it, and the file keeps its mode.
    CommandResult result =
        Qvprobe("cover -o " + ShellQuote(out) + " " + ShellQuote(DataPath(fixture)));
    EXPECT_EQ(result.mExitCode, 0) << result.mStderr;
    EXPECT_TRUE(ReadText(out) == ReadText(DataPath(fixture + ".cover.jpg")));
    struct stat info;
    ASSERT_EQ(::stat(out.c_str(), &info), 0);
    // The mode 0640 was set by hand above, so a replacement file created with default permissions
    // would normally show a different one.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Listing(), std::vector<std::string>{"cover.jpg"});

    // A file that may not be written is not replaced either (root may write any).
    if (::geteuid() != 0) {
        ::chmod(out.c_str(), 0444);
        // The folder is still writable, so renaming a new file over this one would succeed; the
        // refusal has to come from the file's own mode.
        result = Qvprobe("cover -o " + ShellQuote(out) + " " + ShellQuote(DataPath(fixture)));
        EXPECT_EQ(result.mExitCode, 3);
        EXPECT_EQ(result.mStderr,
                  "qvprobe cover: cannot write " + out + ": " + std::strerror(EACCES) + "\n");
        ::chmod(out.c_str(), 0640);
    }

    // Through a link, the file it names is replaced and the link stays.
    const std::string target = mDir + "/target.jpg", link = mDir + "/link.jpg";
    std::ofstream(target) << "old";
    // The link's text is relative and is resolved against the link's folder, not the directory
    // qvprobe runs in.
    ASSERT_EQ(::symlink("target.jpg", link.c_str()), 0);
    result = Qvprobe("cover -o " + ShellQuote(link) + " " + ShellQuote(DataPath(fixture)));
    EXPECT_EQ(result.mExitCode, 0) << result.mStderr;
    EXPECT_TRUE(ReadText(target) == ReadText(DataPath(fixture + ".cover.jpg")));
    struct stat linkInfo;
    // lstat looks at the link itself; stat would follow it and report a regular file even with the
    // link intact.
    ASSERT_EQ(::lstat(link.c_str(), &linkInfo), 0);
    EXPECT_TRUE(S_ISLNK(linkInfo.st_mode));
}

// A device is written in place and never removed: a full one of our own (the
// kernel's "full" device, major 1 minor 7, made in the test's folder).
TEST_F(CoverFiles, AFullDeviceIsNeverRemoved) {
    const std::string device = mDir + "/full";
    // Making a device node takes privileges that an ordinary user lacks, so the test is skipped
    // there and does not fail.
    if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    // A node can be created and still refuse to open, for example on a file system mounted with
    // nodev. Trying it first keeps that error from being taken for qvprobe's.
    int probe = ::open(device.c_str(), O_WRONLY);
    if (probe < 0) GTEST_SKIP() << "device nodes do not open here: " << std::strerror(errno);
    ::close(probe);
    // One fixture stores its picture as it is and the other as Base64, so the error is checked for
    // both forms.
    for (const char* fixture : {"flac/cd_flac.flac", "ogg/vorbis_oggenc.ogg"}) {
        SCOPED_TRACE(fixture);
        CommandResult result =
            Qvprobe("cover -o " + ShellQuote(device) + " " + ShellQuote(DataPath(fixture)));
        EXPECT_EQ(result.mExitCode, 3);
        EXPECT_EQ(result.mStderr,
                  "qvprobe cover: cannot write " + device + ": " + std::strerror(ENOSPC) + "\n");
        struct stat info;
        ASSERT_EQ(::lstat(device.c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
        // Only the device may be in the folder: no temporary file was left next to it.
        EXPECT_EQ(Listing(), std::vector<std::string>{"full"});
        // stdout on the device says so too.
        result = Qvprobe("cover " + ShellQuote(DataPath(fixture)) + " >" + ShellQuote(device));
        EXPECT_EQ(result.mExitCode, 3);
        EXPECT_EQ(result.mStderr, std::string("qvprobe cover: cannot write to stdout: ") +
                                      std::strerror(ENOSPC) + "\n");
    }
}

TEST_F(CoverFiles, OutputFileAllAndVerbose) {
    std::string out = mDir + "/cover.png";
    // With -o the picture goes to the file and -v puts its MIME type on stderr, so stdout has to
    // stay empty.
    CommandResult result = Qvprobe("cover --all -v -o " + ShellQuote(out) + " " +
                                   ShellQuote(DataPath("mp3/v24_tdrc.mp3")));
    EXPECT_EQ(result.mExitCode, 0);
    EXPECT_EQ(result.mStdout, "");
    EXPECT_EQ(result.mStderr, "image/png\n");
    EXPECT_EQ(ReadText(out), ReadText(DataPath("mp3/v24_tdrc.mp3.cover.png")));
    // The record locates one picture: --all writes no second file.
    EXPECT_FALSE(std::filesystem::exists(out + ".2"));
}

TEST_F(CoverFiles, ExitCodes) {
    std::string noise = mDir + "/noise.bin";
    // 3000 equal bytes make a readable file without a signature, so the error concerns its content
    // and not access to it.
    std::ofstream(noise, std::ios::binary) << std::string(3000, '\x5A');
    const std::string image = ShellQuote(DataPath("image/exif.jpg"));
    // The codes fall into groups: 1 when the file was read but yields no picture, 2 for a wrong
    // command line, 3 when the system refuses a file. The command-line cases use an image that
    // exists, so only the arguments can be at fault.
    struct Case {
        const char* mName;
        std::string mArgs;
        int mExit;
        std::string mError;  // the whole of stderr
    } cases[] = {
        {"no picture", ShellQuote(DataPath("wav/pcm16_mono_16000.wav")), 1,
         "qvprobe cover: " + DataPath("wav/pcm16_mono_16000.wav") + ": no picture\n"},
        {"not recognised", ShellQuote(noise), 1, "qvprobe cover: " + noise + ": not recognised\n"},
        {"missing", ShellQuote(mDir + "/gone.mp3"), 3,
         "qvprobe cover: " + mDir + "/gone.mp3: No such file or directory\n"},
        {"two files", image + " " + image, 2, "qvprobe cover: one file at a time (try --help)\n"},
        {"no file", "", 2, "qvprobe cover: no file given (try --help)\n"},
        {"unknown option", "--json " + image, 2,
         "qvprobe cover: unknown option: --json (try --help)\n"},
        {"output missing its value", image + " -o", 2,
         "qvprobe cover: --output needs a value (try --help)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        CommandResult result = Qvprobe("cover " + c.mArgs);
        EXPECT_EQ(result.mExitCode, c.mExit);
        EXPECT_EQ(result.mStdout, "");
        EXPECT_EQ(result.mStderr, c.mError);
    }
    // An output that cannot be written leaves nothing behind.
    std::string blocked = mDir + "/no-such-folder/cover.jpg";
    // The folder in the path does not exist, hence ENOENT. The input is a valid image, so the
    // failure belongs to the output alone.
    CommandResult result = Qvprobe("cover -o " + ShellQuote(blocked) + " " + image);
    EXPECT_EQ(result.mExitCode, 3);
    EXPECT_EQ(result.mStderr,
              "qvprobe cover: cannot write " + blocked + ": " + std::strerror(ENOENT) + "\n");
    EXPECT_FALSE(std::filesystem::exists(blocked));
}

TEST_F(CoverFiles, RefusesATerminal) {
    int master = -1;
    // The child gets the new terminal as stdin, stdout and stderr, and the parent reads whatever
    // appears on it through master.
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    // A machine without pseudo-terminals (a bare chroot) cannot show this.
    if (pid < 0) GTEST_SKIP() << "no pseudo-terminal to run qvprobe on";
    if (pid == 0) {
        // stderr stays on the terminal too; the message is read from there.
        ::execl(QVPROBE_PATH, QVPROBE_PATH, "cover", DataPath("image/exif.jpg").c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string shown;
    char buffer[256];
    // Reading comes before waitpid so that a child with much to say cannot block on a full
    // terminal buffer. The loop ends on 0 or on an error, because Linux reports EIO once the
    // child's side is closed.
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, got);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    // The terminal turns the program's "\n" into "\r\n", so the expected text ends that way.
    EXPECT_EQ(shown,
              "qvprobe cover: will not write a picture to a terminal: give -o OUT or a pipe\r\n");
}

}  // namespace

// Files are written with the chosen picture first: the front cover goes to OUT and the back cover
// to OUT.2. The JSON list follows the order in the file instead, so the back cover at offset 290
// comes before the front cover at 530.
TEST_F(CoverFiles, AllWritesEveryListedPictureAndJsonListsThem) {
    // The record's front cover first, then the back cover it did not choose.
    std::string out = mDir + "/cover.jpg";
    const std::string flac = DataPath("flac/cd_flac.flac");
    CommandResult result = Qvprobe("cover --all -o " + ShellQuote(out) + " " + ShellQuote(flac));
    EXPECT_EQ(result.mExitCode, 0) << result.mStderr;
    EXPECT_EQ(ReadText(out), ReadText(flac + ".cover.jpg"));
    EXPECT_EQ(ReadText(out + ".2"), ReadText(DataPath("flac/back.png")));
    EXPECT_FALSE(std::filesystem::exists(out + ".3"));
    Json json = ParseJson(Qvprobe("--json " + ShellQuote(flac)).mStdout);
    ASSERT_TRUE(json.contains("pictures"));
    EXPECT_EQ(json["pictures"], Json::parse(R"([
        {"type": "back cover", "mime": "image/png", "offset": 290, "size": 189, "encoding": "none"},
        {"type": "front cover", "mime": "image/jpeg", "offset": 530, "size": 1001,
         "encoding": "none"}])"));
    json = ParseJson(
        Qvprobe("--json " + ShellQuote(DataPath("ogg/big_cover_vorbiscomment.ogg"))).mStdout);
    // An Ogg page carries at most 255 * 255 = 65025 bytes of data, so longer picture text is
    // interrupted by page headers in the file. That form has an encoding name of its own, distinct
    // from "base64-flac-picture".
    EXPECT_EQ(json["pictures"][0]["encoding"], "base64-flac-picture-ogg-pages");
}
