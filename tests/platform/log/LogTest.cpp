/*
 * Checks which log records get through a level, how a record is laid out as text, and how numbers
 * are read from a property list. LogCapture sets the level and collects the records for the first
 * test; the formatting test calls qvLog_FormatLine directly and needs no capture.
 */
#include <gtest/gtest.h>

#include "platform/framework/qvPropertyList.h"
#include "tests/support/LogCapture.h"

namespace {

TEST(Log, LevelGatesRecordsAndAssertionsGoOn) {
    LogCapture log(kqvLogLevel_Info);  // emits levels below 3: errors and warnings
    QV_LOG_ERROR("error %d\n", 1);
    QV_LOG_WARNING("warning %s\n", "two");
    QV_LOG_INFO("info\n");
    QV_LOG_DEBUG("debug\n");
    // Set again after the failing assertion, to show that QV_ASSERT logs and lets the code run on.
    int after = 0;
    QV_ASSERT(1 + 1 == 3);
    after = 1;
    EXPECT_EQ(after, 1);
    // The error, the warning and the failed assertion; info and debug are held back by the level.
    ASSERT_EQ(log.Records().size(), 3u);
    EXPECT_EQ(log.Records()[0].mLevel, kqvLogLevel_Error);
    EXPECT_EQ(log.Records()[1].mText, "warning two\n");
    EXPECT_TRUE(log.Contains("Assertion failed: 1 + 1 == 3"));
}

// Takes no LogCapture, so it sees the level in force outside one.
TEST(Log, SilentByDefault) {
    EXPECT_FALSE(qvLog_IsEnabled(kqvLogLevel_Error));
}

// The form of a record: level name, module, the file's base name and line,
// then the text as it came; cut to the buffer.
TEST(Log, FormatLine) {
    struct Case {
        int mLevel;
        const char* mFile;
        const char* mExpected;
    } cases[] = {
        {kqvLogLevel_Error, "/src/audio/x.cpp", "[error 10] x.cpp:7: text\n"},
        {kqvLogLevel_Warning, "y.cpp", "[warning 10] y.cpp:7: text\n"},
        {kqvLogLevel_Info, "a\\b/z.cpp", "[info 10] z.cpp:7: text\n"},
        {kqvLogLevel_Debug, nullptr, "[debug 10] :7: text\n"},
        {0, "w.cpp", "[debug 10] w.cpp:7: text\n"},
    };
    for (const Case& c : cases) {
        char line[64];
        qvLog_FormatLine(line, sizeof line, c.mLevel, kqvLogModule_Parsers, c.mFile, 7, "text\n");
        EXPECT_STREQ(line, c.mExpected);
    }
    // Eight bytes hold seven characters and the terminator, which is just "[error ".
    char shortLine[8];
    qvLog_FormatLine(shortLine, sizeof shortLine, kqvLogLevel_Error, 10, "x.cpp", 1, "text");
    EXPECT_STREQ(shortLine, "[error ");
}

// Text is converted when it holds a number. Other text, an absent name and a null list all read as
// 0, so a caller cannot tell them from a stored 0.
TEST(PropertyList, Uint32Reads) {
    qvPropertyList properties;
    properties.SetUInt32("HandleWavAsPCM", 1);
    properties.SetString("ParserSpecsLevel", "2");
    properties.SetString("WMDRMN", "yes");
    EXPECT_EQ(qvPropertyList_Get_uint32(&properties, "HandleWavAsPCM"), 1u);
    EXPECT_EQ(qvPropertyList_Get_uint32(&properties, "ParserSpecsLevel"), 2u);
    EXPECT_EQ(qvPropertyList_Get_uint32(&properties, "WMDRMN"), 0u);
    EXPECT_EQ(qvPropertyList_Get_uint32(&properties, "Absent"), 0u);
    EXPECT_EQ(qvPropertyList_Get_uint32(nullptr, "HandleWavAsPCM"), 0u);
}

}  // namespace
