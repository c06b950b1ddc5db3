/*
 * Runs the built qvprobe program as a child process and checks its exit codes, stdout and stderr,
 * then calls its JSON writer and Base64 helper directly. The Qvprobe fixture gives the
 * command-line tests a scratch directory: Write puts bytes there, Probe runs the tool on a string
 * of shell arguments, and Lines splits the output for line-by-line checks. Where JSON is expected,
 * a test parses a line back and compares fields, and several tests also validate the raw text
 * first. The listing test takes its expected values from the linked parser registry, so tool and
 * library must agree.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "registry/qvParserRegistry.h"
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
        // The process id keeps test processes running side by side out of each other's files.
        // Tests within one process get the same path, so each relies on the TearDown before it
        // having emptied it.
        mDir = std::string(tmp ? tmp : "/tmp") + "/qvprobe_cli_" + std::to_string(::getpid());
        ::mkdir(mDir.c_str(), 0700);
    }
    void TearDown() override { RunCommand("rm -rf " + ShellQuote(mDir)); }

    // Puts the bytes under mDir with the name taken byte for byte and returns the full path. The
    // path is not quoted, so a caller has to pass it through ShellQuote before giving it to Probe.
    std::string Write(const std::string& aName, const std::vector<uint8_t>& aBytes) {
        std::string path = mDir + "/" + aName;
        // The stream is a temporary, destroyed at the end of this statement, which flushes and
        // closes the file before any probe opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(aBytes.data()),
                   static_cast<std::streamsize>(aBytes.size()));
        return path;
    }
    // The arguments are pasted into a shell command as they stand, so file names need ShellQuote,
    // while options can be written plainly and separated by spaces.
    static CommandResult Probe(const std::string& aArgs) {
        return RunCommand(std::string(QVPROBE_PATH) + " " + aArgs);
    }
    // A final newline adds no empty entry: "a\nb\n" gives two lines and empty text gives none.
    // Blank lines in the middle are kept, so the size of the result counts them too.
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
    // filePath is absent for a name that plain JSON text can carry; OddFileNamesStayValidJson
    // covers a name that needs it.
    EXPECT_FALSE(json.contains("filePath"));
    EXPECT_EQ(json["parser"], "WAV");
    EXPECT_EQ(json["record"], Json::parse(R"({"ca": "PCM", "ac": 1, "sf": 16000, "bs": 16,
        "ar": 256000, "ta": 1, "at": 1, "du": 1, "dm": 1500, "mt": "audio/L16;rate=16000;channels=1",
        "dl": "DLNA.ORG_PN=LPCM_low"})"))
        << json["record"].dump();
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
    // rest of the value is left open.
    EXPECT_EQ(json["protocolInfo"].get<std::string>().rfind("audio/wav:*,", 0), 0u);
    // The head block at most: the data chunk is never read.
    EXPECT_GT(json["io"]["bytesRead"].get<uint64_t>(), 0u);
    // At 256000 bit/s, 1500 ms of sound is 48000 bytes of samples, so reading the whole file would
    // break this bound.
    EXPECT_LE(json["io"]["bytesRead"].get<uint64_t>(), 32044u);
    EXPECT_GE(json["io"]["reads"].get<uint64_t>(), 1u);
    EXPECT_TRUE(json["ms"].is_number());
    EXPECT_FALSE(json.contains("picture"));
}

TEST_F(Qvprobe, ExitCodesTellNotMediaFromUnreadable) {
    std::string wav = DataPath("wav/pcm16_stereo_44100.wav");
    std::mt19937 random(7);
    std::vector<uint8_t> noise(4096);
    // mt19937 yields the same sequence for a given seed on every platform, so the noise is
    // identical in each run and cannot turn into a recognisable header by chance.
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    std::string randomFile = Write("noise.wav", noise);
    std::string emptyFile = Write("empty.mp3", {});
    // mArgs is a std::string because the quoted paths are built at run time. The last case passes
    // two files to show that exit code 3 takes precedence over 1.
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
        // ParseJson takes the whole of stdout as one document here, so only cases with a single
        // file carry an error text. The others are checked for exit code and valid lines.
        if (c.mError) {
            Json json = ParseJson(result.mStdout);
            // The file value is copied from the output, so the comparison pins the error text and
            // also proves that the object has no further keys.
            EXPECT_EQ(json, Json({{"file", json.value("file", "")}, {"error", c.mError}}))
                << result.mStdout;
        }
    }
}

TEST_F(Qvprobe, UsageErrorsAreOneLineAndExitTwo) {
    // The empty string runs the tool with no arguments at all, and the final "--type" lacks its
    // value. The x in the others stands where a file name would be.
    for (const char* args : {"", "--bogus x", "--type NOPE x", "--specs-level abc x",
                             "--set novalue x", "--log-level 9 x", "--type"}) {
        SCOPED_TRACE(args);
        CommandResult result = Probe(args);
        EXPECT_EQ(result.mExitCode, 2);
        EXPECT_EQ(result.mStdout, "");
        EXPECT_EQ(Lines(result.mStderr).size(), 1u) << result.mStderr;
        EXPECT_EQ(result.mStderr.rfind("qvprobe: ", 0), 0u);
    }
    // Values the parsers would take silently are refused with their reason.
    const std::string wav = " " + ShellQuote(DataPath("wav/pcm16_mono_16000.wav"));
    struct Case {
        const char* mArgs;
        const char* mError;
    } cases[] = {
        {"--specs-level 4", "--specs-level needs a number from 0 to 3, not '4'"},
        {"--specs-level 9", "--specs-level needs a number from 0 to 3, not '9'"},
        {"--set NoSuchProperty=1", "unknown property: NoSuchProperty"},
        {"--set HandleWavAsPCM=2", "--set HandleWavAsPCM needs a number from 0 to 1, not '2'"},
        {"--set ParserSpecsLevel=x", "--set ParserSpecsLevel needs a number from 0 to 3, not 'x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mArgs);
        // wav begins with a space and names a readable, recognisable file, which leaves the option
        // value as the only reason to refuse.
        CommandResult result = Probe(c.mArgs + wav);
        EXPECT_EQ(result.mExitCode, 2);
        EXPECT_EQ(result.mStdout, "");
        EXPECT_EQ(result.mStderr, std::string("qvprobe: ") + c.mError + " (try --help)\n");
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
    // The .dat name does not point to WAV, so the parser has to be found from the content.
    CommandResult sniffed = Probe("--json " + ShellQuote(misnamed));
    EXPECT_EQ(sniffed.mExitCode, 0);
    EXPECT_EQ(ParseJson(sniffed.mStdout)["parser"], "WAV");
    CommandResult forced = Probe("--json --type WAV " + ShellQuote(misnamed));
    EXPECT_EQ(forced.mExitCode, 0);
    // Types and property names are taken in any case.
    std::string mono = Write("tone.dat", ReadDataFile("wav/pcm16_mono_16000.wav"));
    CommandResult lower = Probe("--json --type wav --set handlewavaspcm=1 " + ShellQuote(mono));
    EXPECT_EQ(lower.mExitCode, 0) << lower.mStderr;
    Json json = ParseJson(lower.mStdout);
    EXPECT_EQ(json["parser"], "WAV");
    // The L16 type shows that the lower-case property name took effect, not merely that it was
    // accepted: without the property, TextView expects audio/wav for the same samples.
    EXPECT_EQ(json["record"]["mt"], "audio/L16;rate=16000;channels=1");
}

// Every type the registry has is listed with its extensions, and taken by --type.
TEST_F(Qvprobe, ListsTypesAndProperties) {
    CommandResult types = Probe("--list-types");
    EXPECT_EQ(types.mExitCode, 0);
    size_t count = 0;
    const qvParserEntry* entries = qvParserRegistry_Entries(&count);
    std::vector<std::string> lines = Lines(types.mStdout);
    // The listing has one line more than the registry has entries. That extra line is M3U, checked
    // below as the last one.
    ASSERT_EQ(lines.size(), count + 1);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(entries[i].mType);
        std::istringstream line(lines[i]);
        std::string type, extensions;
        // std::ws drops the padding after the type, so getline returns the extensions exactly as
        // the registry spells them, inner spaces included.
        line >> type >> std::ws;
        std::getline(line, extensions);
        EXPECT_EQ(type, entries[i].mType);
        EXPECT_EQ(extensions, entries[i].mExtensions);
    }
    EXPECT_EQ(lines.back().rfind("M3U ", 0), 0u);
    CommandResult properties = Probe("--list-properties");
    EXPECT_EQ(properties.mExitCode, 0);
    // The space after each name makes the match end there, so a longer property name with the same
    // beginning would not satisfy it.
    for (const char* name : {"ParserSpecsLevel ", "HandleWavAsPCM ", "WMDRMN "})
        EXPECT_NE(properties.mStdout.find(name), std::string::npos) << name;
}

TEST_F(Qvprobe, OddFileNamesStayValidJson) {
    std::vector<uint8_t> wav = ReadDataFile("wav/pcm16_stereo_44100.wav");
    // The name mixes characters JSON must escape with the byte 0xff, which can never occur in
    // valid UTF-8.
    std::string path = Write("quote\"back\\slash\ttab\x01\xff.wav", wav);
    CommandResult result = Probe("--json " + ShellQuote(path));
    EXPECT_EQ(result.mExitCode, 0);
    std::vector<std::string> lines = Lines(result.mStdout);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(JsonCheck::IsValid(lines[0])) << lines[0];
    EXPECT_NE(lines[0].find("quote\\\"back\\\\slash\\ttab\\u0001\xEF\xBF\xBD.wav"),
              std::string::npos);
    Json json = ParseJson(lines[0]);
    // Parsing undoes the escapes but not the replacement, so the file value no longer names the
    // file on disk. filePath exists to keep the exact bytes.
    EXPECT_EQ(json["file"], mDir + "/quote\"back\\slash\ttab\x01\xEF\xBF\xBD.wav");
    // Base64 of the exact name: ".../quote\"back\\slash\ttab\x01\xff.wav".
    EXPECT_EQ(json["filePath"], Base64(path));
}

TEST_F(Qvprobe, VariableRateMarkHasOneForm) {
    CommandResult result = Probe("--json " + ShellQuote(DataPath("mp4/aac_tags_cover.m4a")));
    EXPECT_EQ(result.mExitCode, 0);
    // The mark is 2^32 - 1, an unsigned 32-bit value with all bits set. It has to appear as that
    // positive number, not as -1.
    EXPECT_EQ(ParseJson(result.mStdout)["record"]["ar"], 4294967295u) << result.mStdout;
}

TEST_F(Qvprobe, TextView) {
    std::string wav = DataPath("wav/pcm16_mono_16000.wav");
    std::string ts = DataPath("ts/h264_ac3_1080i.ts");
    CommandResult result = Probe(ShellQuote(wav) + " " + ShellQuote(ts));
    // The whole output is compared, so order, spacing and rounding all count: the 1500 ms of the
    // WAV record is shown as 0:01.5, and 16000 Hz as 16 kHz.
    EXPECT_EQ(result.mExitCode, 0);
    // One block per file, a blank line between them.
    EXPECT_EQ(result.mStdout, wav +
                                  "\n"
                                  "  Format      WAV, audio/wav\n"
                                  "  Duration    0:01.5\n"
                                  "  Audio       PCM mono, 16 kHz, 16-bit, 256 kbit/s\n"
                                  "\n" +
                                  ts +
                                  "\n"
                                  "  Format      MPEGTS, video/mpeg\n"
                                  "  Duration    0:02.0\n"
                                  "  Bit rate    496 kbit/s (estimated)\n"
                                  "  Video       H.264 Main@4.0 1920\u00d71080 29.97 fps\n"
                                  "  Audio       AC-3 stereo, 48 kHz, 128 kbit/s\n"
                                  "  Service     Service01\n"
                                  "  Class       item.videoItem\n"
                                  "  DLNA        AVC_TS_NA_ISO\n");
    // --keys: every key of the record with its name, as stored.
    CommandResult keys = Probe("--keys " + ShellQuote(wav));
    EXPECT_EQ(keys.mExitCode, 0);
    EXPECT_NE(keys.mStdout.find("parser: WAV"), std::string::npos);
    // This view prints the short key, its constant name and the unformatted number, so the rate is
    // 16000 and not 16 kHz.
    EXPECT_NE(keys.mStdout.find("  sf  kqvInfo_AudioSamplingRate          16000\n"),
              std::string::npos)
        << keys.mStdout;
}

TEST(JsonWriter, EscapesEveryControlByte) {
    // The range starts at 0, so the string is built with an explicit length of one; a C string
    // would end at the NUL byte and test nothing.
    for (int c = 0; c < 0x20; ++c) {
        std::string text = JsonWriter::Escape(std::string(1, static_cast<char>(c)));
        EXPECT_TRUE(JsonCheck::IsValid(text)) << c;
    }
    EXPECT_EQ(JsonWriter::Escape("a\"b\\c\n"), "\"a\\\"b\\\\c\\n\"");
    JsonWriter json;
    // 1.0 / 0.0 is infinity, which JSON cannot express, so null is written. The integer is 2^64 -
    // 1, which would lose digits if it passed through a double.
    json.BeginObject().Key("f").Float(1.0 / 0.0).Key("n").UInt(18446744073709551615ull).EndObject();
    EXPECT_EQ(json.Text(), "{\"f\": null, \"n\": 18446744073709551615}");
}

// RFC 4648, 10: the standard's own test vectors.
TEST(JsonWriter, Base64OfRawNames) {
    // The lengths run from 0 to 6 to cover each padding case twice: one byte left over gives "==",
    // two give "=", and a full group of three gives none.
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
    // Bytes above 0x7f must be handled as unsigned. The 24 bits split into 63, 63, 59 and 61,
    // which the standard alphabet writes as "//79"; the URL variant would use "_" for 63.
    EXPECT_EQ(Base64("\xff\xfe\xfd"), "//79");
}

}  // namespace
