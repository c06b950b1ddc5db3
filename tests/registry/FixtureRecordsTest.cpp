// The fixture table's records: every row's fixture read by its own parser
// alone gives the values the peers give, within its family's read limits;
// qvprobe shows the cover location of the rows that have one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/FixtureTable.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/RunCommand.h"

namespace {

using fixture::Check;

// Gives record members as text, so that the table can hold one expected string for tags, track
// number and picture alike. A name it does not know fails the test at once, even if the returned
// empty text happens to match the row.
std::string MemberText(const qvMediaInfo& anInfo, const std::string& aName) {
    if (aName == "title") return anInfo.mTitle.CStr();
    if (aName == "creator") return anInfo.mCreator.CStr();
    if (aName == "album") return anInfo.mAlbum.CStr();
    if (aName == "genre") return anInfo.mGenre.CStr();
    if (aName == "track") return std::to_string(anInfo.GetTrackNumber());
    if (aName == "picture") return anInfo.HasPicture() ? "yes" : "no";
    ADD_FAILURE() << "no record member " << aName;
    return "";
}

// The info holds just the offset and size of a picture, so its bytes are looked up in the fixture
// itself. The row's mBytes either are the first bytes of the picture, with mNumber as the full
// size, or, after an '@', name a data file that holds the whole picture and thereby sets the size.
void ExpectPicture(const qvMediaInfo& anInfo, const Check& aCheck,
                   const std::vector<uint8_t>& aFile) {
    if (!aCheck.mText.empty()) {
        EXPECT_EQ(std::string(anInfo.mPictureMimeType.CStr()), aCheck.mText);
    }
    std::vector<uint8_t> expected(aCheck.mBytes.begin(), aCheck.mBytes.end());
    size_t size = aCheck.mNumber;
    if (!aCheck.mBytes.empty() && aCheck.mBytes[0] == '@') {
        expected = ReadDataFile(aCheck.mBytes.substr(1));
        // A missing or empty file must not turn into an empty comparison that passes. ASSERT
        // leaves just this function; the caller goes on with its next check.
        ASSERT_FALSE(expected.empty()) << aCheck.mBytes;
        size = expected.size();
    }
    ASSERT_EQ(anInfo.mPictureSize, size);
    ASSERT_LE(anInfo.mPictureOffset + anInfo.mPictureSize, aFile.size());
    // Together with the bound above, this keeps std::equal inside aFile, as it reads
    // expected.size() bytes from the offset. Given a size of 1000 and 4 expected bytes, only the
    // first 4 are compared.
    ASSERT_LE(expected.size(), size);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                           aFile.begin() + static_cast<long>(anInfo.mPictureOffset)))
        << "picture at " << anInfo.mPictureOffset;
}

// Runs one check of the table. The kind decides which fields of the check count, and mOther
// changes its meaning with it: a default for kUInt, a tolerance for kNear.
void ExpectCheck(const qvMediaInfo& anInfo, const Check& aCheck,
                 const std::vector<uint8_t>& aFile) {
    SCOPED_TRACE(aCheck.mKey);
    switch (aCheck.mKind) {
        case Check::kUInt:
            // mOther is what an absent key gives. With mNumber 0 and mOther 7, a missing key
            // yields 7 and fails, so a stored 0 can be told from no value.
            EXPECT_EQ(anInfo.GetUInt32(aCheck.mKey, aCheck.mOther), aCheck.mNumber);
            break;
        case Check::kText:
            EXPECT_EQ(std::string(anInfo.GetCString(aCheck.mKey).CStr()), aCheck.mText);
            break;
        case Check::kHas:
            // mNumber serves as a flag: 0 demands that the key is absent.
            EXPECT_EQ(anInfo.Has(aCheck.mKey), aCheck.mNumber != 0);
            break;
        case Check::kNear:
            // With mNumber 1000 and mOther 5, values from 995 to 1005 pass.
            EXPECT_NEAR(anInfo.GetUInt32(aCheck.mKey, 0), aCheck.mNumber, aCheck.mOther);
            break;
        case Check::kMember:
            EXPECT_EQ(MemberText(anInfo, aCheck.mKey), aCheck.mText);
            break;
        case Check::kPicture:
            ExpectPicture(anInfo, aCheck, aFile);
            break;
        case Check::kFloat:
            // The default of -1 keeps a missing key from passing as 0.
            EXPECT_FLOAT_EQ(anInfo.GetFloat(aCheck.mKey, -1), aCheck.mFloat);
            break;
        case Check::kInt:
            EXPECT_EQ(anInfo.GetInt(aCheck.mKey, 0), static_cast<int>(aCheck.mNumber));
            break;
        case Check::kFileSize:
            // The expected value is the length of the fixture, so the table need not repeat it.
            EXPECT_EQ(anInfo.GetUInt64(aCheck.mKey, 0), aFile.size());
            break;
        case Check::kNoPicture:
            EXPECT_EQ(anInfo.mPictureSize, 0u);
            break;
    }
}

// Parses each row's fixture with a fresh parser and stream, so the read counters belong to that
// row alone. An ASSERT in this body ends the whole test, and the rows after it are not run.
TEST(FixtureRecords, EachRowsParserGivesItsValues) {
    size_t rows = 0;
    for (const fixture::Family& family : fixture::Records()) {
        for (const fixture::Row& row : family.mRows) {
            SCOPED_TRACE(std::string(family.mParser) + " " + row.mPath);
            std::vector<uint8_t> bytes = ReadDataFile(row.mPath);
            ASSERT_FALSE(bytes.empty());
            // Declared before the parser so that it is destroyed after it; the parser is given a
            // pointer to this list. Families without a property pass null instead.
            qvPropertyList properties;
            if (family.mProperty) properties.SetUInt32(family.mProperty, family.mPropertyValue);
            std::unique_ptr<qvMediaParser> parser(
                qvParserRegistry_Create(family.mParser, family.mProperty ? &properties : nullptr));
            ASSERT_TRUE(parser);
            qvMemoryMediaStream stream(bytes.data(), bytes.size());
            std::unique_ptr<qvMediaInfo> info(parser->Parse(stream));
            ASSERT_TRUE(info);
            // Family checks apply to each row of the family; the row's own checks come on top.
            for (const Check& check : family.mChecks) ExpectCheck(*info, check, bytes);
            for (const Check& check : row.mChecks) ExpectCheck(*info, check, bytes);
            // An exact family must hit mMaxReads precisely, even when it is 0. For the others 0
            // means no limit, as it does for mMaxBytes.
            if (family.mfExactReads) {
                EXPECT_EQ(stream.GetReadCount(), family.mMaxReads);
            } else if (family.mMaxReads) {
                EXPECT_LE(stream.GetReadCount(), family.mMaxReads);
            }
            if (family.mMaxBytes) {
                EXPECT_LE(stream.GetBytesRead(), family.mMaxBytes);
            }
            ++rows;
        }
    }
    // An empty table would otherwise pass without having checked anything.
    EXPECT_GT(rows, 0u);
}

// A row names a fixture of the table that its parser must take.
TEST(FixtureRecords, EveryRowIsAFixtureOfItsParser) {
    std::vector<Fixture> fixtures = AllFixtures();
    // True if the fixture with this path lists the parser. The first entry with the path decides,
    // and a path that is not in the table gives false, so a misspelled row fails here.
    auto expects = [&](const std::string& aPath, const std::string& aParser) {
        for (const Fixture& f : fixtures) {
            if (f.mPath == aPath) return f.mParsers.count(aParser) == 1;
        }
        return false;
    };
    for (const fixture::Family& family : fixture::Records()) {
        for (const fixture::Row& row : family.mRows)
            EXPECT_TRUE(expects(row.mPath, family.mParser)) << family.mParser << " " << row.mPath;
    }
    for (const fixture::ProbeCover& cover : fixture::ProbeCovers())
        EXPECT_TRUE(expects(cover.mPath, cover.mParser)) << cover.mParser << " " << cover.mPath;
}

// Runs the qvprobe program on each cover row and searches its JSON output as plain text, so
// spacing and field order are part of what is checked.
TEST(FixtureRecords, QvprobeShowsTheCoverLocation) {
    for (const fixture::ProbeCover& c : fixture::ProbeCovers()) {
        SCOPED_TRACE(c.mPath);
        std::vector<uint8_t> bytes = ReadDataFile(c.mPath);
        // The path is quoted because the command is one string; a space in the data directory
        // would otherwise split it.
        CommandResult result =
            RunCommand(std::string(QVPROBE_PATH) + " --json " + ShellQuote(DataPath(c.mPath)));
        EXPECT_EQ(result.mExitCode, 0);
        const std::string& json = result.mStdout;
        EXPECT_NE(json.find("\"parser\": \"" + std::string(c.mParser) + "\""), std::string::npos)
            << json;
        for (const std::string& field : c.mFields)
            EXPECT_NE(json.find(field), std::string::npos) << field << " in " << json;
        const std::string picture =
            "\"picture\": {\"mime\": \"" + std::string(c.mMime) + "\", \"offset\": ";
        size_t at = json.find(picture);
        ASSERT_NE(at, std::string::npos) << json;
        // stoull stops at the first character that is no digit, so text such as 417, "size" gives
        // 417.
        uint64_t offset = std::stoull(json.substr(at + picture.size()));
        // A negative mOffset means that the row fixes no offset or size.
        if (c.mOffset >= 0) {
            EXPECT_NE(json.find(picture + std::to_string(c.mOffset) +
                                ", \"size\": " + std::to_string(c.mSize) + ", "),
                      std::string::npos)
                << json;
        }
        // Rows without a cover file end here; the rest compares the picture byte for byte.
        if (!c.mCover) continue;
        std::vector<uint8_t> cover = ReadDataFile(c.mCover);
        ASSERT_FALSE(cover.empty());
        // Searching from the start of the picture object passes over any size printed before it.
        EXPECT_NE(json.find("\"size\": " + std::to_string(cover.size()) + ",", at),
                  std::string::npos);
        // Must come before the iterators below, which would be invalid past the end of bytes. The
        // offset is the one that qvprobe printed, so this proves that the cover really lies where
        // the output says.
        ASSERT_LE(offset + cover.size(), bytes.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + static_cast<long>(offset),
                                       bytes.begin() + static_cast<long>(offset + cover.size())),
                  cover);
    }
}

}  // namespace
