#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/CliJson.h"
#include "tests/support/JsonCheck.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/RunCommand.h"
#include "tools/qvprobe/JsonWriter.h"
#include "tools/qvprobe/Render.h"

namespace {

class Qvprobe : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        mDir = std::string(tmp ? tmp : "/tmp") + "/qvprobe_cli_" + std::to_string(::getpid());
        ::mkdir(mDir.c_str(), 0700);
    }
    void TearDown() override { RunCommand("rm -rf " + ShellQuote(mDir)); }

    std::string Write(const std::string& aName, const std::vector<uint8_t>& aBytes) {
        std::string path = mDir + "/" + aName;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(aBytes.data()),
                   static_cast<std::streamsize>(aBytes.size()));
        return path;
    }
    static CommandResult Probe(const std::string& aArgs) {
        return RunCommand(std::string(QVPROBE_PATH) + " " + aArgs);
    }
    static std::vector<std::string> Lines(const std::string& aText) {
        std::vector<std::string> lines;
        std::istringstream in(aText);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::string mDir;
};

TEST_F(Qvprobe, JsonRecordOfARealWavFile) {
    std::string wav = DataPath("wav/pcm16_mono_16000.wav");
    CommandResult result = Probe("--json --set HandleWavAsPCM=1 --stats " + ShellQuote(wav));
    EXPECT_EQ(result.mExitCode, 0);
    EXPECT_EQ(result.mStderr, "");
    std::vector<std::string> lines = Lines(result.mStdout);
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    EXPECT_TRUE(JsonCheck::IsValid(line)) << line;
    Json json = ParseJson(line);
    ASSERT_TRUE(json.is_object()) << line;
    EXPECT_EQ(json.begin().key(), "file");
    EXPECT_EQ(json["file"], wav);
    EXPECT_FALSE(json.contains("filePath"));
    EXPECT_EQ(json["parser"], "WAV");
    EXPECT_EQ(json["record"], Json::parse(R"({"ca": "PCM", "ac": 1, "sf": 16000, "bs": 16,
        "ar": 256000, "ta": 1, "at": 1, "du": 1, "dm": 1500, "mt": "audio/L16;rate=16000;channels=1",
        "dl": "DLNA.ORG_PN=LPCM_low"})"))
        << json["record"].dump();
    EXPECT_EQ(json["protocolInfo"].get<std::string>().rfind("audio/wav:*,", 0), 0u);
    // The head block at most: the data chunk is never read.
    EXPECT_GT(json["io"]["bytesRead"].get<uint64_t>(), 0u);
    EXPECT_LE(json["io"]["bytesRead"].get<uint64_t>(), 32044u);
    EXPECT_GE(json["io"]["reads"].get<uint64_t>(), 1u);
    EXPECT_TRUE(json["ms"].is_number());
    EXPECT_FALSE(json.contains("picture"));
}

TEST_F(Qvprobe, ExitCodesTellNotMediaFromUnreadable) {
    std::string wav = DataPath("wav/pcm16_stereo_44100.wav");
    std::mt19937 random(7);
    std::vector<uint8_t> noise(4096);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    std::string randomFile = Write("noise.wav", noise);
    std::string emptyFile = Write("empty.mp3", {});
    struct Case {
        const char* mName;
        std::string mArgs;
        int mExit;
        const char* mError;  // expected "error" text in the JSON, or nullptr
    } cases[] = {
        {"recognised", ShellQuote(wav), 0, nullptr},
        {"random bytes", ShellQuote(randomFile), 1, "not recognised"},
        {"empty file", ShellQuote(emptyFile), 1, "not recognised"},
        {"missing file", ShellQuote(mDir + "/missing.wav"), 3, "No such file or directory"},
        {"a directory", ShellQuote(mDir), 3, "Is a directory"},
        {"unreadable wins over not recognised",
         ShellQuote(randomFile) + " " + ShellQuote(mDir + "/x"), 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        CommandResult result = Probe("--json " + c.mArgs);
        EXPECT_EQ(result.mExitCode, c.mExit);
        for (const std::string& line : Lines(result.mStdout))
            EXPECT_TRUE(JsonCheck::IsValid(line)) << line;
        if (c.mError) {
            Json json = ParseJson(result.mStdout);
            EXPECT_EQ(json, Json({{"file", json.value("file", "")}, {"error", c.mError}}))
                << result.mStdout;
        }
    }
}

TEST_F(Qvprobe, UsageErrorsAreOneLineAndExitTwo) {
    for (const char* args : {"", "--bogus x", "--type NOPE x", "--specs-level abc x",
                             "--set novalue x", "--log-level 9 x", "--type"}) {
        SCOPED_TRACE(args);
        CommandResult result = Probe(args);
        EXPECT_EQ(result.mExitCode, 2);
        EXPECT_EQ(result.mStdout, "");
        EXPECT_EQ(Lines(result.mStderr).size(), 1u) << result.mStderr;
        EXPECT_EQ(result.mStderr.rfind("qvprobe: ", 0), 0u);
    }
    CommandResult help = Probe("--help");
    EXPECT_EQ(help.mExitCode, 0);
    EXPECT_NE(help.mStdout.find("exit codes"), std::string::npos);
    CommandResult version = Probe("--version");
    EXPECT_EQ(version.mExitCode, 0);
    EXPECT_EQ(version.mStdout, std::string("qvprobe ") + QVPARSERS_VERSION + "\n");
}

TEST_F(Qvprobe, ForcedTypeAndSniffingFallback) {
    std::vector<uint8_t> wav = ReadDataFile("wav/pcm16_stereo_44100.wav");
    std::string misnamed = Write("song.dat", wav);
    CommandResult sniffed = Probe("--json " + ShellQuote(misnamed));
    EXPECT_EQ(sniffed.mExitCode, 0);
    EXPECT_EQ(ParseJson(sniffed.mStdout)["parser"], "WAV");
    CommandResult forced = Probe("--json --type WAV " + ShellQuote(misnamed));
    EXPECT_EQ(forced.mExitCode, 0);
}

TEST_F(Qvprobe, OddFileNamesStayValidJson) {
    std::vector<uint8_t> wav = ReadDataFile("wav/pcm16_stereo_44100.wav");
    std::string path = Write("quote\"back\\slash\ttab\x01\xff.wav", wav);
    CommandResult result = Probe("--json " + ShellQuote(path));
    EXPECT_EQ(result.mExitCode, 0);
    std::vector<std::string> lines = Lines(result.mStdout);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(JsonCheck::IsValid(lines[0])) << lines[0];
    EXPECT_NE(lines[0].find("quote\\\"back\\\\slash\\ttab\\u0001\xEF\xBF\xBD.wav"),
              std::string::npos);
    Json json = ParseJson(lines[0]);
    EXPECT_EQ(json["file"], mDir + "/quote\"back\\slash\ttab\x01\xEF\xBF\xBD.wav");
    // Base64 of the exact name: ".../quote\"back\\slash\ttab\x01\xff.wav".
    EXPECT_EQ(json["filePath"], Base64(path));
}

TEST_F(Qvprobe, VariableRateMarkHasOneForm) {
    CommandResult result = Probe("--json " + ShellQuote(DataPath("mp4/aac_tags_cover.m4a")));
    EXPECT_EQ(result.mExitCode, 0);
    EXPECT_EQ(ParseJson(result.mStdout)["record"]["ar"], 4294967295u) << result.mStdout;
}

TEST_F(Qvprobe, TextView) {
    std::string wav = DataPath("wav/pcm16_stereo_44100.wav");
    CommandResult result = Probe(ShellQuote(wav));
    EXPECT_EQ(result.mExitCode, 0);
    EXPECT_NE(result.mStdout.find("parser: WAV"), std::string::npos);
    EXPECT_NE(result.mStdout.find("kqvInfo_AudioSamplingRate"), std::string::npos);
    EXPECT_NE(result.mStdout.find("44100"), std::string::npos);
}

TEST(JsonWriter, EscapesEveryControlByte) {
    for (int c = 0; c < 0x20; ++c) {
        std::string text = JsonWriter::Escape(std::string(1, static_cast<char>(c)));
        EXPECT_TRUE(JsonCheck::IsValid(text)) << c;
    }
    EXPECT_EQ(JsonWriter::Escape("a\"b\\c\n"), "\"a\\\"b\\\\c\\n\"");
    JsonWriter json;
    json.BeginObject().Key("f").Float(1.0 / 0.0).Key("n").UInt(18446744073709551615ull).EndObject();
    EXPECT_EQ(json.Text(), "{\"f\": null, \"n\": 18446744073709551615}");
}

// RFC 4648, 10: the standard's own test vectors.
TEST(JsonWriter, Base64OfRawNames) {
    const char* const cases[][2] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) EXPECT_EQ(Base64(c[0]), c[1]) << c[0];
    EXPECT_EQ(Base64("\xff\xfe\xfd"), "//79");
}

}  // namespace
