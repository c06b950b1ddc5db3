// The scan's HTML page: self-contained, escaped, and small at 100,000 files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tests/cli/CliJson.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/RunCommand.h"
#include "tools/qvprobe/ScanReport.h"

namespace {

// Type, codec and bytes read are the same for each file, which lets the tests below work out
// totals by hand. An empty aProfile stands for a file without a profile.
ProbeOutcome Recognised(const char* aParser, const char* aClass, const char* aProfile) {
    ProbeOutcome outcome;
    outcome.mStatus = kProbe_Recognised;
    outcome.mParser = aParser;
    outcome.mMimeType = "audio/mpeg";
    outcome.mClassName = aClass;
    outcome.mProfile = aProfile;
    outcome.mAudioCodec = "MP3";
    outcome.mBytesRead = 4096;
    return outcome;
}

// Moves on by one character after a hit, so overlapping hits would count too; the parts searched
// for here cannot overlap themselves.
size_t Count(const std::string& aText, const std::string& aPart) {
    size_t count = 0;
    for (size_t at = aText.find(aPart); at != std::string::npos; at = aText.find(aPart, at + 1))
        ++count;
    return count;
}

// The path holds all five characters that matter in HTML: <, >, double quote, ampersand and
// apostrophe. A file name is free text, and a raw one would become markup in the page.
TEST(ScanReport, PathsAreEscapedAndNothingIsFetched) {
    ScanSummary summary;
    summary.KeepFileLists();
    summary.Add("./<script>alert(\"x\")</script>&'.mp3",
                Recognised("MP3", "item.audioItem.musicTrack", "DLNA.ORG_PN=MP3"));
    ProbeOutcome broken;
    broken.mStatus = kProbe_NotRecognised;
    broken.mError = "not recognised";
    // The byte 0xFF is never valid in UTF-8. The page must show U+FFFD (EF BF BD) in its place and
    // still escape the <b> right behind it.
    summary.Add("./bad\xff<b>.bin", broken);
    summary.Finish(1.5, 2, ScanWalkCounts());
    std::string page = ScanReportPage(summary);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("./&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;&#39;.mp3"),
              std::string::npos);
    EXPECT_NE(page.find("./bad\xEF\xBF\xBD&lt;b&gt;.bin: <span class=\"reason\">not recognised"),
              std::string::npos);
    // Each of these would make a browser load something from elsewhere, so none may appear, not
    // even in a style.
    for (const char* fetch : {"<link", " src=", "url(", "http:", "https:", "@import"})
        EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
    EXPECT_EQ(Count(page, "<svg"), 5u);
    // No profile is a bar of its own, under its own name.
    EXPECT_NE(page.find("<details data-key=\"MP3\" data-count=\"1\"><summary>MP3: 1</summary>"),
              std::string::npos);
    // Finish was given 1.5 seconds, shown with two decimals.
    EXPECT_NE(page.find("<td data-total=\"seconds\">1.50 s</td>"), std::string::npos);
}

TEST(ScanReport, StaysSmallAtAHundredThousandFiles) {
    ScanSummary summary;
    summary.KeepFileLists();
    constexpr unsigned kFiles = 100000;
    // Each tenth file, where i ends in 9, is unreadable: 10,000 of them, leaving 90,000
    // recognised. Of the 33,334 multiples of 3 below 100,000, 3,334 end in 9 and are unreadable,
    // so exactly 30,000 recognised files have no profile.
    for (unsigned i = 0; i < kFiles; ++i) {
        std::string path = "./music/artist " + std::to_string(i % 100) + "/album/track " +
                           std::to_string(i) + ".mp3";
        if (i % 10 == 9) {
            ProbeOutcome broken;
            broken.mStatus = kProbe_Unreadable;
            broken.mError = "Permission denied";
            summary.Add(path, broken);
            continue;
        }
        summary.Add(path, Recognised(i % 2 ? "MP3" : "MPA", "item.audioItem.musicTrack",
                                     i % 3 ? "DLNA.ORG_PN=MP3" : ""));
    }
    summary.Finish(12.0, 8, ScanWalkCounts());
    std::string page = ScanReportPage(summary);
    // 4 MiB, or about 42 bytes a file; a page listing each path would not fit.
    EXPECT_LT(page.size(), 4u << 20);
    // 90,000 recognised: 200 paths listed under a bar of 90,000, the rest counted.
    EXPECT_NE(page.find("data-count=\"90000\""), std::string::npos);
    // 90,000 less the 200 listed.
    EXPECT_NE(page.find("<p class=\"more\">and 89,800 more</p>"), std::string::npos);
    EXPECT_NE(page.find("<summary>no profile: 30,000</summary>"), std::string::npos);
    // The "(none)" bar is explained with its count.
    EXPECT_NE(
        page.find("<p class=\"note\" data-none=\"30000\">&ldquo;no profile&rdquo;: 30,000 files"),
        std::string::npos);
    // 10,000 unreadable: 1,000 listed.
    EXPECT_NE(page.find("data-list=\"unreadableFiles\" data-count=\"10000\""), std::string::npos);
    // 10,000 less the 1,000 listed.
    EXPECT_NE(page.find("<p class=\"more\">and 9,000 more</p>"), std::string::npos);
    // Totals in units, with the exact figure beside them; 90,000 parses of 4 KiB each.
    EXPECT_NE(page.find("<td data-total=\"files\">100,000</td>"), std::string::npos);
    // 90,000 x 4,096 = 368,640,000 bytes, and divided by 1,048,576 that is 351.56, shown as 351.6.
    EXPECT_NE(page.find("<td data-total=\"bytesRead\">351.6 MiB (368,640,000 bytes)</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<td data-total=\"seconds\">12.00 s</td>"), std::string::npos);

    // Every bar's count equals the JSON summary's.
    Json json = ParseJson(summary.Json());
    // Matches either a group's heading (first capture) or one bar (key and count in the second and
    // third), in page order.
    const std::regex counts(
        "data-group=\"(\\w+)\"|<details data-key=\"([^\"]*)\" data-count=\"(\\d+)\"");
    // The heading seen last; the bars that follow belong to it until the next one.
    std::string group;
    size_t bars = 0;
    for (std::sregex_iterator it(page.begin(), page.end(), counts); it != std::sregex_iterator();
         ++it) {
        if ((*it)[1].matched) {
            group = (*it)[1];
            continue;
        }
        SCOPED_TRACE(group + " " + std::string((*it)[2]));
        // The bar's key is used unchanged to look up the JSON count, so page and summary must name
        // their entries alike, including the one for files without a profile.
        EXPECT_EQ(json[group][std::string((*it)[2])], std::stoull((*it)[3]));
        ++bars;
    }
    // The loop sees only bars that are on the page. This total catches entries of the JSON summary
    // that got no bar.
    EXPECT_EQ(bars, json["byClass"].size() + json["byProfile"].size() + json["byMimeType"].size() +
                        json["byCodec"].size() + json["byParser"].size());
}

// Covers the steps where the form changes. The largest 64-bit count must keep all its digits, 1
// takes the singular "byte", and below 1,024 bytes no second unit is shown.
TEST(ScanReport, NumbersForPeople) {
    const std::pair<qvuint64, const char*> counts[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {12345, "12,345"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {18446744073709551615ull, "18,446,744,073,709,551,615"},
    };
    for (const auto& count : counts) EXPECT_EQ(ReportCount(count.first), count.second);
    const std::pair<qvuint64, const char*> sizes[] = {
        {1, "1 byte"},
        {1023, "1,023 bytes"},
        {1024, "1.0 KiB (1,024 bytes)"},
        {3567890, "3.4 MiB (3,567,890 bytes)"},
    };
    for (const auto& size : sizes) EXPECT_EQ(ReportBytes(size.first), size.second);
    // Rounding comes before the choice of form: 59.994 stays 59.99 s, but 59.996 rounds to 60.00
    // and so is shown as 1:00. The clock part drops the fraction, so 62.35 is 1:02, and a negative
    // time is shown as zero.
    const std::pair<double, const char*> times[] = {
        {0, "0.00 s"},
        {1.5, "1.50 s"},
        {59.994, "59.99 s"},
        {59.996, "1:00 (60.00 s)"},
        {62.35, "1:02 (62.35 s)"},
        {3723.4, "1:02:03 (3,723.40 s)"},
        {-1, "0.00 s"},
    };
    for (const auto& time : times) EXPECT_EQ(ReportSeconds(time.first), time.second);
}

// The codec chart groups the names containers give one codec.
TEST(ScanSummaryText, CodecsGroupedAcrossContainers) {
    ScanSummary summary;
    // The first three are spellings of one codec, so they must add up to a single row of 3 and not
    // three rows of 1.
    const char* const videos[] = {"AVC1", "H264", "avc1", "MPEG-2"};
    for (const char* video : videos) {
        ProbeOutcome film = Recognised("X", "item.videoItem", "");
        film.mVideoCodec = video;
        film.mAudioCodec = "AC3";
        summary.Add(std::string("film-") + video, film);
    }
    summary.Finish(1.0, 1, ScanWalkCounts());
    Json json = ParseJson(summary.Json());
    // Compares the whole object, so an additional row fails too.
    EXPECT_EQ(json["byCodec"], Json({{"H.264 / AC-3", 3}, {"MPEG-2 Video / AC-3", 1}}));
}

// A terminal is shown each table's ten largest counts; the rest are counted.
TEST(ScanSummaryText, TopRowsOnATerminal) {
    ScanSummary summary;
    // Parser n gets n + 1 files, from 1 for P100 to 15 for P114. No two counts are equal, so the
    // order of the rows does not hang on how ties are broken.
    for (unsigned parser = 0; parser < 15; ++parser) {
        for (unsigned i = 0; i <= parser; ++i) {
            // Adding 100 gives all names three digits and the common start "P1" that the counts
            // below search for.
            std::string name = "P" + std::to_string(100 + parser);
            summary.Add("f" + std::to_string(parser) + "-" + std::to_string(i),
                        Recognised(name.c_str(), "item.audioItem", ""));
        }
    }
    summary.Finish(1.0, 1, ScanWalkCounts());
    // Without an argument the text has all rows; the limit is the one used for a terminal.
    std::string all = summary.Text(), top = summary.Text(kScanTerminalRows);
    EXPECT_EQ(Count(all, "  P1"), 15u);
    EXPECT_EQ(Count(top, "  P1"), 10u);
    // Largest first: P114 (15 files) down to P105 (6); P104 and below left out.
    EXPECT_NE(top.find("by parser:\n        15  P114\n        14  P113\n"), std::string::npos)
        << top;
    // Ten of fifteen rows are shown, so 5 are counted as left out.
    EXPECT_NE(top.find("         6  P105\n            and 5 more (--summary has all)\n"),
              std::string::npos)
        << top;
    EXPECT_EQ(top.find("P104"), std::string::npos);
}

#ifdef QVPROBE_PATH
// A file that was not written reads as an empty string, and the checks on its contents then fail.
std::string ReadText(const std::string& aPath) {
    std::ifstream in(aPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ScanReport, WrittenBesideTheSummary) {
    // The process id keeps test runs at the same time out of each other's directory.
    const std::string dir = testing::TempDir() + "qv-report-" + std::to_string(::getpid());
    RunCommand("mkdir -p " + ShellQuote(dir));
    // One scan writes both files, so their figures and start time can be compared with each other.
    CommandResult result =
        RunCommand(std::string(QVPROBE_PATH) + " scan --quiet --jobs 2 --report " +
                   ShellQuote(dir + "/r.html") + " --summary " + ShellQuote(dir + "/s.json") + " " +
                   ShellQuote(DataPath("wav")));
    // 1: some fixture there is not media.
    EXPECT_LE(result.mExitCode, 1) << result.mStderr;
    Json summary = ParseJson(ReadText(dir + "/s.json"));
    std::string page = ReadText(dir + "/r.html");
    // Searching backwards from position 0 can only match at the very start, so this means "begins
    // with".
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
    // The expected figure is taken from the JSON and not fixed here, so adding a fixture does not
    // break the test.
    EXPECT_NE(page.find("<td data-total=\"files\">" +
                        ReportCount(summary["files"].get<qvuint64>()) + "</td>"),
              std::string::npos);
    // What was scanned, when and by which qvprobe, in both.
    EXPECT_EQ(summary["scanned"], Json::array({DataPath("wav")}));
    EXPECT_EQ(summary["version"], QVPARSERS_VERSION);
    // A missing key gives an empty string, which fails the pattern below.
    std::string started = summary.value("started", "");
    EXPECT_TRUE(std::regex_match(started, std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9] "
                                                     "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] UTC")))
        << started;
    EXPECT_NE(page.find("Scanned <span data-scanned>" + DataPath("wav") +
                        "</span> on <span "
                        "data-started>" +
                        started + "</span> by qvprobe <span data-version>" + QVPARSERS_VERSION +
                        "</span>."),
              std::string::npos);
    // The directory "none" does not exist, so the report cannot be created. The exit code must be
    // 2, apart from the 1 that a scan with unrecognised files may give, and the message must be
    // all there is on the error output.
    CommandResult blocked =
        RunCommand(std::string(QVPROBE_PATH) + " scan --quiet --report " +
                   ShellQuote(dir + "/none/r.html") + " " + ShellQuote(DataPath("wav")));
    EXPECT_EQ(blocked.mExitCode, 2);
    EXPECT_EQ(blocked.mStderr,
              "qvprobe scan: cannot write " + dir + "/none/r.html: No such file or directory\n");
    // Reached even after a failed check, since this test uses only EXPECT, which does not return
    // early.
    RunCommand("rm -rf " + ShellQuote(dir));
}
#endif

}  // namespace
