/*
 * Checks how subtitle files lying beside a video are found and described, first through the
 * library calls and then through the qvprobe command line. The listing tests fill a temporary
 * directory with tiny files, list the side files of a video path in it and compare the answer, in
 * order, with a table. Only names count there, so the film they ask about is no real video. The
 * qvprobe test copies in a real Matroska file, since it also expects the tracks inside it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "misc/qvSubtitle_SideFiles.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/RunCommand.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory holding empty files (and directories, names ending in
// "/") of these names.
std::string MakeDirectory(const std::string& aTag, const std::vector<std::string>& aNames) {
    // The process id keeps test programs running at the same time apart, and the tag keeps the
    // tests of one program apart.
    const fs::path dir =
        fs::path(testing::TempDir()) / ("qv-side-" + aTag + "-" + std::to_string(::getpid()));
    // Files left by an earlier run that broke off would show up as extra rows in a listing. A
    // directory that does not exist is no error here.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const std::string& name : aNames) {
        // The slash is only a marker and is cut off, so "film.nl.srt/" becomes a directory called
        // "film.nl.srt". The empty check comes first because back() must not be called on an empty
        // string.
        if (!name.empty() && name.back() == '/') {
            fs::create_directories(dir / name.substr(0, name.size() - 1));
        } else {
            // The stream is a temporary, so the file is written and closed by the end of this
            // statement, before a test lists the directory.
            std::ofstream(dir / name) << "1\n";
        }
    }
    return dir.string();
}

// One row of a listing. mName and mIndex are bare names; ExpectFiles puts the directory in front
// of them.
struct Expected {
    const char* mName;
    const char* mFormat;
    const char* mLanguage;  // "" for none
    bool mfForced;
    const char* mIndex;  // nullptr for none
};

// Compares by position, so the order of a table is part of what is tested. It is byte order:
// "film.DE.SRT" comes before "film.cd1.fre.srt" because capitals sort below small letters, and the
// name with byte 0xFF comes last.
void ExpectFiles(const std::string& aDir, const std::vector<qvSubtitleSideFile>& aFiles,
                 const std::vector<Expected>& aExpected) {
    // Guards the indexing of aExpected below. It leaves only this helper, so the calling test goes
    // on and still removes its directory.
    ASSERT_EQ(aFiles.size(), aExpected.size());
    for (size_t i = 0; i < aFiles.size(); ++i) {
        const Expected& expected = aExpected[i];
        SCOPED_TRACE(expected.mName);
        EXPECT_EQ(aFiles[i].mPath.Str(), aDir + "/" + expected.mName);
        EXPECT_EQ(aFiles[i].mFormat, expected.mFormat);
        EXPECT_EQ(aFiles[i].mLanguage, expected.mLanguage);
        EXPECT_EQ(aFiles[i].mfForced, expected.mfForced);
        // Compared for every row, so a format without an index file must leave the path empty.
        EXPECT_EQ(aFiles[i].mIndexPath.Str(),
                  expected.mIndex ? aDir + "/" + expected.mIndex : std::string());
    }
}

}  // namespace

TEST(SubtitleSideFiles, NamesBesideTheVideo) {
    const std::string dir = MakeDirectory(
        "names",
        {"film.mkv",           "film.srt",         "film.en.srt",        "film.eng.forced.ass",
         "film.DE.SRT",        "film.sdh.ssa",     "film.ja.smi",        "film.vtt",
         "film.pt.Forced.vtt", "film.cd1.fre.srt", "film.en.sub",        "film.en.idx",
         "film.sub",           "film.nl.srt/",     "film.\xff\xfe.srt",  "Film.it.srt",
         "film2.srt",          "filmsrt",          "film.txt",           "film.en.srt.bak",
         "other.srt",          "my.film.2020.mkv", "my.film.2020.es.srt"});
    // Extension, language and "forced" match in either case, and two-letter and three-letter codes
    // both come out as three letters, as "DE" gives "ger". "sdh" is no language and leaves it
    // empty. Left out are the directory, "Film.it.srt" with its capital, names that merely begin
    // like the video's, and other extensions.
    ExpectFiles(dir, qvSubtitle_ListSideFiles((dir + "/film.mkv").c_str()),
                {
                    {"film.DE.SRT", "SUBRIP", "ger", false, nullptr},
                    {"film.cd1.fre.srt", "SUBRIP", "fre", false, nullptr},
                    {"film.en.srt", "SUBRIP", "eng", false, nullptr},
                    // VobSub pictures with their index; a .sub alone is not listed.
                    {"film.en.sub", "VOBSUB", "eng", false, "film.en.idx"},
                    {"film.eng.forced.ass", "ASS", "eng", true, nullptr},
                    {"film.ja.smi", "SAMI", "jpn", false, nullptr},
                    {"film.pt.Forced.vtt", "WEBVTT", "por", true, nullptr},
                    {"film.sdh.ssa", "SSA", "", false, nullptr},
                    {"film.srt", "SUBRIP", "", false, nullptr},
                    {"film.vtt", "WEBVTT", "", false, nullptr},
                    // A name that is not UTF-8 is listed as its bytes stand.
                    {"film.\xff\xfe.srt", "SUBRIP", "", false, nullptr},
                });
    // Dots in the base name: only the last extension goes.
    ExpectFiles(dir, qvSubtitle_ListSideFiles((dir + "/my.film.2020.mkv").c_str()),
                {{"my.film.2020.es.srt", "SUBRIP", "spa", false, nullptr}});
    std::filesystem::remove_all(dir);
}

TEST(SubtitleSideFiles, NoDirectoryToReadGivesNone) {
    EXPECT_TRUE(qvSubtitle_ListSideFiles(nullptr).empty());
    EXPECT_TRUE(qvSubtitle_ListSideFiles("").empty());
    // A directory that cannot be read gives an empty list, not an error, just like a null or empty
    // path.
    EXPECT_TRUE(qvSubtitle_ListSideFiles("/no/such/directory/film.mkv").empty());
    EXPECT_TRUE(qvSubtitle_ListSideFiles("http://server/film.mkv").empty());
    const std::string dir = MakeDirectory("noext", {"film", "film.srt"});
    // A video name without an extension has no base name to match.
    EXPECT_TRUE(qvSubtitle_ListSideFiles((dir + "/film").c_str()).empty());
    std::filesystem::remove_all(dir);
}

// The name alone decides, by its last extension in either case. An ".idx" or a ".sub" passes by
// itself here, while the listing wants the pair. "srt" has no dot and "a." has nothing after it,
// so both fail.
TEST(SubtitleSideFiles, SideFileNames) {
    for (const char* name : {"a.srt", "a.ASS", "a.ssa", "a.vtt", "a.smi", "a.sub", "a.IDX"})
        EXPECT_TRUE(qvSubtitle_IsSideFileName(name)) << name;
    for (const char* name : {"a.mkv", "srt", "a.srt.bak", "", "a."})
        EXPECT_FALSE(qvSubtitle_IsSideFileName(name)) << name;
}

// qvprobe lists a video's subtitle tracks and files; scan passes the files over.
TEST(SubtitleSideFiles, Qvprobe) {
    // clip.txt is there to give the scan below one file it does not recognise.
    const std::string dir =
        MakeDirectory("probe", {"clip.fr.srt", "clip.de.forced.ass", "clip.txt"});
    std::filesystem::copy_file(DataPath("mkv/mkvmerge_tracks.mkv"), dir + "/clip.mkv");
    CommandResult probe =
        RunCommand(std::string(QVPROBE_PATH) + " --json " + ShellQuote(dir + "/clip.mkv"));
    EXPECT_EQ(probe.mExitCode, 0);
    const std::string& json = probe.mStdout;
    // The tracks inside the Matroska file. A track without a language is still printed with an
    // empty string.
    EXPECT_NE(
        json.find("\"subtitles\": [{\"codec\": \"SUBRIP\", \"language\": \"eng\", \"forced\": "
                  "false, \"default\": false}, {\"codec\": \"ASS\", \"language\": \"ger\", "
                  "\"forced\": true, \"default\": false}, {\"codec\": \"WEBVTT\", "
                  "\"language\": \"\", \"forced\": false, \"default\": false}]"),
        std::string::npos)
        << json;
    // The German file comes first although the French one was created first: the output follows
    // the order of the names.
    EXPECT_NE(json.find("\"subtitleFiles\": [{\"file\": \"" + dir +
                        "/clip.de.forced.ass\", \"format\": \"ASS\", \"language\": \"ger\", "
                        "\"forced\": true}, {\"file\": \"" +
                        dir +
                        "/clip.fr.srt\", \"format\": \"SUBRIP\", \"language\": \"fre\", "
                        "\"forced\": false}]"),
              std::string::npos)
        << json;
    CommandResult text =
        RunCommand(std::string(QVPROBE_PATH) + " " + ShellQuote(dir + "/clip.mkv"));
    EXPECT_NE(text.mStdout.find("  subtitle file: " + dir + "/clip.fr.srt (SUBRIP, fre)\n"),
              std::string::npos)
        << text.mStdout;

    CommandResult scan = RunCommand(std::string(QVPROBE_PATH) + " scan " + ShellQuote(dir));
    EXPECT_EQ(scan.mExitCode, 1);  // clip.txt
    // Both outputs are joined so that the checks hold whichever of them carries a message.
    const std::string all = scan.mStdout + scan.mStderr;
    EXPECT_NE(all.find(dir + "/clip.txt: not recognised"), std::string::npos) << all;
    EXPECT_EQ(all.find(dir + "/clip.fr.srt: not recognised"), std::string::npos) << all;
    EXPECT_NE(all.find(dir + "/clip.fr.srt: subtitle file"), std::string::npos) << all;
    std::filesystem::remove_all(dir);
}
