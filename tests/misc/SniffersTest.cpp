/*
 * Checks which inputs the ELF, EXE, ZIP and INI parsers accept and which they refuse. The binary
 * cases are built in memory by Pe and Zip and run through Takes, which reduces a parse to whether
 * a record came back. A second test opens sample files and sends them through the parser registry
 * to check the type it reports. The INI cases go through a temporary file on disk, because the
 * same kind of text parsed from memory gives no record, as the last test shows.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frame/qvInfoKeys.h"
#include "misc/ELFParser.h"
#include "misc/EXEParser.h"
#include "misc/IniParser.h"
#include "misc/ZIPParser.h"
#include "platform/streams/qvFileMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/ParseHelpers.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Puts the MZ mark at 0 and aOffset, little-endian, in bytes 60 to 63 of a zeroed buffer. aSize
// must be at least 64, or those writes run past the vector. The PE signature is clipped at the end
// of the buffer, so Pe(64, 67) holds P, E and one zero, and Pe(64, 64) holds none of it.
Bytes Pe(uint32_t aOffset, size_t aSize) {
    Bytes bytes(aSize, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    for (int i = 0; i < 4; ++i) bytes[60 + i] = static_cast<uint8_t>(aOffset >> (8 * i));
    const char pe[] = {'P', 'E', 0, 0};
    for (size_t i = 0; i < 4 && aOffset + i < aSize; ++i) bytes[aOffset + i] = pe[i];
    return bytes;
}

// An end record without a comment is 22 bytes long, so its mark goes at aSize - 22, which is
// offset 78 for 100 bytes. The limit of 26 keeps it clear of the 4-byte local mark: at 26 it
// starts at offset 4. aSize must be at least 4.
Bytes Zip(size_t aSize, bool afEndRecord) {
    Bytes bytes(aSize, 0);
    const uint8_t local[] = {0x50, 0x4B, 0x03, 0x04};
    std::copy(local, local + 4, bytes.begin());
    if (afEndRecord && aSize >= 26) {
        const uint8_t end[] = {0x50, 0x4B, 0x05, 0x06};
        std::copy(end, end + 4, bytes.end() - 22);
    }
    return bytes;
}

template <typename T>
bool Takes(const Bytes& aBytes, bool afKnownSize = true) {
    T parser(nullptr);
    return ParseBytes(parser, aBytes, afKnownSize) != nullptr;
}

TEST(Sniffers, SignaturesAndSizeEdges) {
    struct Case {
        const char* mName;
        // A function pointer carries no default argument, so the call through it has to pass
        // mfKnownSize.
        bool (*mTakes)(const Bytes&, bool);
        Bytes mBytes;
        bool mfKnownSize;
        bool mfExpected;
    } const cases[] = {
        {"ELF magic alone", Takes<ELFParser>, {0x7F, 'E', 'L', 'F'}, true, true},
        {"ELF one byte short", Takes<ELFParser>, {0x7F, 'E', 'L'}, true, false},
        {"ELF wrong magic", Takes<ELFParser>, {0x7F, 'E', 'L', 'G'}, true, false},
        {"ELF unknown size", Takes<ELFParser>, {0x7F, 'E', 'L', 'F'}, false, true},
        {"PE header at 64", Takes<EXEParser>, Pe(64, 68), true, true},
        {"PE header one byte short", Takes<EXEParser>, Pe(64, 67), true, false},
        {"PE offset past the end", Takes<EXEParser>, Pe(0x7FFFFFF0u, 68), true, false},
        {"MZ without PE", Takes<EXEParser>, Pe(64, 64), true, false},
        {"PE unknown size", Takes<EXEParser>, Pe(64, 68), false, true},
        {"ZIP without comment", Takes<ZIPParser>, Zip(100, true), true, true},
        {"ZIP smallest", Takes<ZIPParser>, Zip(26, true), true, true},
        {"ZIP with a comment", Takes<ZIPParser>, Zip(100, false), true, false},
        {"ZIP shorter than its end record", Takes<ZIPParser>, Zip(21, false), true, false},
        {"ZIP unknown size", Takes<ZIPParser>, Zip(100, true), false, false},
        {"empty ZIP archive", Takes<ZIPParser>,
         Bytes{0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(c.mTakes(c.mBytes, c.mfKnownSize), c.mfExpected);
    }
}

TEST(Sniffers, RealFilesByTheRegistry) {
    struct Case {
        const char* mFile;
        const char* mType;
    } const cases[] = {
        {"misc/tiny.elf", "ELF"},
        {"misc/minimal.exe", "EXE"},
        {"misc/archive.zip", "ZIP"},
        {"misc/side.ini", "INI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        qvFileMediaStream stream;
        ASSERT_TRUE(stream.Open(DataPath(c.mFile).c_str()));
        qvParseRequest request;
        request.mPath = "renamed.mp3";  // the signature wins over the extension
        qvParseResult result = qvParserRegistry_Parse(stream, request);
        // The raw mInfo passes to the test here, so the record is freed at the end of each round.
        std::unique_ptr<qvMediaInfo> info(result.mInfo);
        ASSERT_TRUE(info);
        EXPECT_EQ(result.mType, c.mType);
        EXPECT_EQ(result.mDLNAInfo, "");
    }
}

class IniFiles : public ::testing::Test {
  protected:
    // The process id in the name keeps test processes running side by side apart. Within one
    // process the name repeats, so calls must not overlap.
    std::unique_ptr<qvMediaInfo> ParseText(const std::string& aText) {
        std::string path = (std::filesystem::temp_directory_path() /
                            ("qv-ini-" + std::to_string(::getpid()) + ".ini"))
                               .string();
        {
            // Binary mode keeps \r\n as written, and the inner block closes the file so that its
            // bytes are flushed before the stream opens it.
            std::ofstream out(path, std::ios::binary);
            out << aText;
        }
        qvFileMediaStream stream;
        // EXPECT and not ASSERT, because the fatal form does not compile in a function that
        // returns a value.
        EXPECT_TRUE(stream.Open(path.c_str()));
        IniParser parser(nullptr);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        std::remove(path.c_str());
        return info;
    }
};

// Three lines survive: ti, du and fs. The ti under [other] lies outside the section, and the
// spaces around the equals sign in the second ti are dropped. The fs value is above 4294967295, so
// it needs the 64-bit getter.
TEST_F(IniFiles, MetadataKeysAreTypedByTheKeyLists) {
    auto info = ParseText(
        "; comment\r\n[other]\r\nti=Not this\r\n[metadata]\r\nti = Holiday\r\ndu=120\r\n"
        "fs=123456789012\r\nar=abc\r\nzz=1\r\nge=\r\n# done\r\n");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_Title), "Holiday");
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 120u);
    EXPECT_EQ(info->GetUInt64(kqvInfo_FileSize, 0), 123456789012ull);
    EXPECT_FALSE(info->Has(kqvInfo_AudioBitRate));  // not a number
    EXPECT_FALSE(info->Has("zz"));                  // in no key list
    EXPECT_FALSE(info->Has(kqvInfo_Genre));         // empty
    EXPECT_EQ(info->GetEntries().size(), 3u);
}

// The section line and ti=x with their line ends take 16 bytes, so 10241 - 16 spaces make a text
// of 10241 bytes, one over the cap. The junk string passes its length of 6 because it begins with
// a zero byte, where a plain C string would end.
TEST_F(IniFiles, RefusedTexts) {
    struct Case {
        const char* mName;
        std::string mText;
    } const cases[] = {
        {"no metadata section", "[other]\nti=x\n"},
        {"empty metadata section", "[metadata]\n; nothing\n"},
        {"section after the first 1024 bytes", std::string(1024, ' ') + "[metadata]\nti=x\n"},
        {"over the size cap", "[metadata]\nti=x\n" + std::string(10241 - 16, ' ')},
        {"binary junk", std::string("\x00\xFF\x1A\x7F[\x01", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(ParseText(c.mText), nullptr);
    }
    // The other side of the cap: exactly 10240 bytes are still accepted.
    EXPECT_NE(ParseText("[metadata]\nti=x\n" + std::string(10240 - 16, ' ')), nullptr);
}

TEST(Sniffers, IniWithoutAPathGivesNoRecord) {
    const std::string text = "[metadata]\nti=x\n";
    IniParser parser(nullptr);
    EXPECT_EQ(ParseBytes(parser, Bytes(text.begin(), text.end())), nullptr);
}

}  // namespace
