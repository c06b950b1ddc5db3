// docs/record-keys.md against the vocabulary, the exported key lists and
// what the parsers write on every fixture; QV_WRITE_DOCS=1 rewrites it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "frame/qvInfoKeys.h"
#include "platform/streams/qvFileMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tools/qvprobe/KeyDocs.h"

namespace {

// The names have to be spelled as in the documentation table, since SameKind compares them as
// text. The final "?" is reached only by a value outside the listed types, and SameKind then takes
// it for a number.
const char* TypeOf(qvMediaInfo::ValueType aType) {
    switch (aType) {
        case qvMediaInfo::kType_UInt32:
            return "uint32";
        case qvMediaInfo::kType_UInt64:
            return "uint64";
        case qvMediaInfo::kType_Float:
            return "float";
        case qvMediaInfo::kType_String:
            return "string";
        case qvMediaInfo::kType_Int:
            return "int";
    }
    return "?";
}

// Whether a value written as aWritten is of the documented type: numbers are
// numbers in the JSON whatever their width or sign, text is text.
bool SameKind(const char* aDocumented, const char* aWritten) {
    // Only "string" counts as text, so a uint64 written under a key documented as uint32 passes,
    // while a string there fails.
    auto isText = [](const char* aType) { return std::strcmp(aType, "string") == 0; };
    return isText(aDocumented) == isText(aWritten);
}

// Tracks 3 to 9 are documented under their track-2 key.
std::string DocumentedKey(const std::string& aKey) {
    // Builds the key of each track from 3 up and compares, so the way track keys are formed stays
    // in qvInfoAudioID and qvInfoSubtitleID alone. The codec key of track 5, for example, comes
    // back as that of track 2. Keys of tracks 1 and 2, and keys not listed here, are returned as
    // they are. A new per-track key must be added to one of these lists, or its tracks from 3 up
    // are looked up under their own keys.
    for (const char* first : {"ca", "ar", "ma", "ea", "ac", "bs", "sf", "at", "ua", "al"}) {
        for (uint32 track = 3; track <= kqvAudioMaxTrack; ++track) {
            if (aKey == qvInfoAudioID(track, first)) return qvInfoAudioID(2, first);
        }
    }
    for (const char* first : {"su", "sl", "sg"}) {
        for (uint32 track = 3; track <= kqvAudioMaxTrack; ++track) {
            if (aKey == qvInfoSubtitleID(track, first)) return qvInfoSubtitleID(2, first);
        }
    }
    return aKey;
}

// A file that cannot be opened gives an empty string, which then fails in the caller's comparison
// or search.
std::string ReadText(const std::string& aPath) {
    std::ifstream in(aPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tries all 62 x 62 = 3,844 two-character keys, so a key added to the vocabulary is found without
// a list to keep up here.
TEST(RecordKeysDoc, EveryKeyOfTheVocabularyHasARow) {
    const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    size_t named = 0;
    for (char a : std::string(kChars)) {
        for (char b : std::string(kChars)) {
            const char key[] = {a, b, '\0'};
            if (!qvInfoKeyName(key)) continue;
            ++named;
            EXPECT_NE(FindKeyDoc(key), nullptr)
                << key << " has no row in tools/qvprobe/KeyDocs.cpp";
        }
    }
    // Each named key has a row by now, so equal counts rule out a second row for one key; the loop
    // below rules out rows for unknown keys.
    EXPECT_EQ(named, kKeyDocCount) << "a row documents a key the vocabulary does not name";
    for (size_t i = 0; i < kKeyDocCount; ++i)
        EXPECT_NE(qvInfoKeyName(kKeyDocs[i].mKey), nullptr) << kKeyDocs[i].mKey;
}

TEST(RecordKeysDoc, TypesAreTheExportedLists) {
    struct List {
        const char* const* mKeys;
        const char* mType;
    } lists[] = {
        {aMediaInfoList_Uint32, "uint32"},
        {aMediaInfoList_Uint64, "uint64"},
        {aMediaInfoList_Str, "string"},
    };
    for (const List& list : lists) {
        // The exported lists have no length and end with a null pointer.
        for (const char* const* key = list.mKeys; *key; ++key) {
            SCOPED_TRACE(*key);
            const KeyDoc* doc = FindKeyDoc(*key);
            ASSERT_NE(doc, nullptr);
            EXPECT_STREQ(doc->mType, list.mType);
            // A key in the exported lists must not carry the mark mfOurs in its row.
            EXPECT_FALSE(doc->mfOurs);
        }
    }
}

// Every key a parser writes on the fixtures is documented, as a number or as
// text the way it is written, and the page is the one the table and the parsers give.
TEST(RecordKeysDoc, PageMatchesWhatTheParsersWrite) {
    // Sorted containers: directory iteration has no fixed order, and the page must come out the
    // same on each run.
    std::map<std::string, std::set<std::string>> writers;
    const std::filesystem::path root(QV_TEST_DATA_DIR);
    size_t records = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::string path = entry.path().string();
        qvFileMediaStream stream;
        // Fixtures that do not open or give no record are passed over here; the count below makes
        // sure that enough remain.
        if (!stream.Open(path.c_str())) continue;
        qvPropertyList properties;
        qvParseRequest request;
        request.mPath = path.c_str();
        request.mProperties = &properties;
        qvParseResult result = qvParserRegistry_Parse(stream, request);
        // Takes ownership of the record, which is freed at the end of each round.
        std::unique_ptr<qvMediaInfo> info(result.mInfo);
        if (!info) continue;
        ++records;
        for (const qvMediaInfo::Entry& value : info->GetEntries()) {
            std::string key = DocumentedKey(value.mKey);
            const KeyDoc* doc = FindKeyDoc(key);
            // An undocumented key ends the test at once, before the page can be rewritten without
            // it. A wrong type below is only noted, and the run goes on.
            ASSERT_NE(doc, nullptr) << result.mType.Str() << " writes " << key << " in " << path;
            EXPECT_TRUE(SameKind(doc->mType, TypeOf(value.mType)))
                << key << " is " << doc->mType << " but written as " << TypeOf(value.mType)
                << " in " << path;
            writers[key].insert(result.mType.Str());
        }
    }
    // Guards the rewrite as well: with too few fixtures read, the writers would be incomplete, and
    // the page must not be replaced by such a one.
    ASSERT_GT(records, 100u);
    std::string page = RecordKeysMarkdown(writers);
    std::string file = std::string(QV_SOURCE_DIR) + "/docs/record-keys.md";
    const char* write = std::getenv("QV_WRITE_DOCS");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and the read below sees the new page.
    if (write && std::strcmp(write, "1") == 0) std::ofstream(file, std::ios::binary) << page;
    // Compared inside EXPECT_TRUE so that a failure prints the short hint and not two whole pages.
    EXPECT_TRUE(ReadText(file) == page)
        << file << " is out of date: QV_WRITE_DOCS=1 qvtests --gtest_filter='RecordKeysDoc.*'";
}

// The man page's section between its markers is the table's.
TEST(RecordKeysDoc, ManPageHasTheTable) {
    std::string file = std::string(QV_SOURCE_DIR) + "/tools/qvprobe/qvprobe.1";
    std::string page = ReadText(file);
    const std::string begin = ".\\\" keys begin\n", end = ".\\\" keys end\n";
    size_t from = page.find(begin), to = page.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // Moves past the marker line. The replaced range then lies between the markers, and both
    // survive a rewrite for the next run to find.
    from += begin.size();
    std::string section = RecordKeysManSection();
    const char* write = std::getenv("QV_WRITE_DOCS");
    if (write && std::strcmp(write, "1") == 0) {
        // Only the section changes; the text around it is written back as read. This branch makes
        // no comparison, so the check takes a second run without the variable.
        page.replace(from, to - from, section);
        std::ofstream(file, std::ios::binary) << page;
    } else {
        EXPECT_TRUE(page.substr(from, to - from) == section)
            << file << " is out of date: QV_WRITE_DOCS=1 qvtests --gtest_filter='RecordKeysDoc.*'";
    }
}

}  // namespace
