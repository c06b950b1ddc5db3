/*
 * Holds the table that describes the record's keys and turns it into two documents, a man page
 * section in roff and a Markdown page. Both renderers walk the rows in table order, so that is the
 * order a reader sees, and each escapes the meaning text for its own format. FindKeyDoc searches
 * the same rows for a single key. The Markdown page also joins in the parser names handed to it
 * and the library's own name for each key. The table is constant, so the functions can be called
 * in any order.
 */
#include "tools/qvprobe/KeyDocs.h"

#include "frame/qvInfoKeys.h"

// No string in a row may be null: the renderers read them unchecked, and a missing unit is "".
// Keys are compared with case, so "ts" and "TS" are two rows. Of the numbered tracks only track 2
// has rows, whose meanings also speak for tracks 3 to 9. A meaning must not begin with "." or "'",
// as it starts a line in the man page, where roff would take it for a request.
const KeyDoc kKeyDocs[] = {
    // Audio, first track.
    {"ta", "uint32", "", "number of audio tracks", false},
    {"ca", "string", "",
     "audio codec: \"PCM\", \"MP3\", \"AAC_LC\", \"AC3\", \"AC3+\", \"DTS\", \"FLAC\", \"OPUS\", "
     "\"VORBIS\", ...",
     false},
    {"ua", "uint32", "",
     "DTS-HD kind: 1 high resolution, 2 master audio, 3 low bit rate; 4 WavPack hybrid", false},
    {"at", "uint32", "",
     "WAVE format tag (1 PCM, 2 ADPCM, 0x55 MP3, ...) or the container's codec number", false},
    {"ar", "uint32", "bit/s", "audio bit rate; 4294967295 for a variable rate", false},
    {"ma", "uint32", "bit/s", "largest audio bit rate", false},
    {"ea", "uint32", "bit/s", "estimated audio bit rate", false},
    {"ac", "uint32", "", "audio channels", false},
    {"bs", "uint32", "bits", "bits per audio sample", false},
    {"sf", "uint32", "Hz", "audio sampling rate", false},
    {"al", "string", "", "audio language (ISO 639-2, \"eng\")", false},
    // Audio, tracks 2 to 9: the second track's keys, the digit giving the track.
    {"r2", "uint32", "bit/s", "\"ar\" of track 2 (r3 ... r9 for tracks 3 to 9)", false},
    {"m2", "uint32", "bit/s", "\"ma\" of track 2 (m3 ... m9)", false},
    {"e2", "uint32", "bit/s", "\"ea\" of track 2 (e3 ... e9)", false},
    {"h2", "uint32", "", "\"ac\" of track 2 (h3 ... h9)", false},
    {"b2", "uint32", "bits", "\"bs\" of track 2 (b3 ... b9)", false},
    {"s2", "uint32", "Hz", "\"sf\" of track 2 (s3 ... s9)", false},
    {"t2", "uint32", "", "\"at\" of track 2 (t3 ... t9)", false},
    {"c2", "string", "", "\"ca\" of track 2 (c3 ... c9)", false},
    {"u2", "uint32", "", "\"ua\" of track 2 (u3 ... u9)", false},
    {"l2", "string", "", "\"al\" of track 2 (l3 ... l9)", false},
    // Video.
    {"vt", "uint32", "", "1: the file has a video track", false},
    {"vc", "string", "",
     "video codec: \"AVC1\", \"HEVC\", \"MPEG-2\", \"MPEG-4\", \"AV1\", \"VP9\", ...", false},
    {"wi", "uint32", "pixels", "width of the picture or video", false},
    {"he", "uint32", "pixels", "height of the picture or video", false},
    {"fr", "float", "frames/s", "video frame rate", false},
    {"aa", "float", "", "display aspect ratio (width / height)", false},
    {"vp", "uint32", "",
     "video profile: AVC profile_idc (66 Baseline, 77 Main, 100 High), HEVC general_profile_idc (1 "
     "Main, 2 Main 10), MPEG-2 profile (4 Main, 5 Simple)",
     false},
    {"vl", "uint32", "",
     "video level: AVC level_idc (10 x the level, 40 is 4.0), HEVC general_level_idc (30 x the "
     "level), MPEG-2 level (8 Main, 4 High)",
     false},
    {"vh", "uint32", "",
     "chroma format: 0 unknown, 1 monochrome, 10 4:2:0, 20 4:2:2, 40 4:4:4, -1 other", false},
    {"vr", "uint32", "bit/s", "video bit rate", false},
    {"mv", "uint32", "bit/s", "largest video bit rate", false},
    {"ev", "uint32", "bit/s", "estimated video bit rate", false},
    {"cd", "uint32", "bits", "colour depth of a picture (bits per pixel)", false},
    // The whole file.
    {"du", "uint32", "s", "duration", false},
    {"br", "uint32", "bit/s", "overall bit rate", false},
    {"eb", "uint32", "bit/s", "estimated overall bit rate", false},
    {"mb", "uint32", "bit/s", "largest overall bit rate", false},
    {"mt", "string", "", "MIME type", false},
    {"cn", "string", "", "UPnP class (\"item.audioItem.musicTrack\", \"item.videoItem\", ...)",
     false},
    {"dl", "string", "", "DLNA profile as \"DLNA.ORG_PN=NAME\"", false},
    {"hr", "uint32", "",
     "DLNA HTTP restrictions: bits 1 no time seek, 2 no byte seek, 4 no stalling, ...", false},
    {"ts", "uint32", "", "MPEG-TS with 192-byte packets: 1 when their time stamps are set", false},
    {"TS", "uint32", "", "transport system of an MPEG-TS: 65 ATSC, 66 DVB", false},
    {"hi", "uint32", "", "MPEG-PS: 1 when a DVD IFO file lies beside it", false},
    {"pr", "string", "", "protection scheme (\"WMDRM\", the ISO scheme type \"cenc\", ...)", false},
    {"xe", "string", "", "encryption data", false},
    {"su", "string", "", "codec of the first subtitle track", false},
    {"ti", "string", "", "title", false},
    {"cr", "string", "", "artist (creator)", false},
    {"ge", "string", "", "genre", false},
    {"an", "string", "", "album", false},
    {"da", "string", "", "date as \"year;month;day;time\", any field empty (\"2012;05;01;\")",
     false},
    {"fe", "string", "", "file extension the record was made for", false},
    {"fs", "uint64", "bytes", "file size, written by the stream", false},
    // The framework's, written by no media parser.
    {"fp", "string", "", "file path (the media server's)", false},
    {"md", "string", "", "media metadata (the media server's)", false},
    {"rd", "string", "", "resource metadata (the media server's)", false},
    {"tm", "string", "", "DLNA transfer mode (the media server's)", false},
    {"hh", "string", "", "DLNA HTTP headers (the media server's)", false},
    {"th", "uint32", "", "thumbnail (the media server's)", false},
    {"ru", "uint32", "", "resumed upload requested (the media server's)", false},
    {"ps", "uint32", "", "play single (the media server's)", false},
    {"ud", "uint32", "", "user data (the media server's)", false},
    {"ns", "uint64", "bytes", "network size (the media server's)", false},
    {"us", "uint64", "bytes", "uploaded file size (the media server's)", false},
    {"lv", "uint32", "", "DLNA live content (the media server's)", false},
    {"id", "string", "", "item identifier (the media server's)", false},
    // Ours.
    {"dm", "uint32", "ms", "duration, rounded to the nearest millisecond", true},
    {"ro", "uint32", "degrees", "rotation to apply for display, clockwise", true},
    {"or", "uint32", "", "EXIF orientation, 1 to 8", true},
    {"bd", "uint32", "bits", "luma bit depth of the video", true},
    {"cp", "uint32", "", "colour primaries (ISO/IEC 23091-2: 1 BT.709, 9 BT.2020)", true},
    {"tc", "uint32", "", "transfer characteristics (ISO/IEC 23091-2: 1 BT.709, 16 PQ, 18 HLG)",
     true},
    {"mc", "uint32", "", "matrix coefficients (ISO/IEC 23091-2: 1 BT.709, 9 BT.2020 non-constant)",
     true},
    {"hm", "uint32", "", "1: HDR mastering display or content light level metadata present", true},
    {"dv", "uint32", "", "Dolby Vision profile", true},
    {"ab", "string", "", "album artist", true},
    {"co", "uint32", "", "1: part of a compilation", true},
    {"tp", "string", "", "track artist, where it differs from the album's", true},
    {"sv", "string", "", "broadcast service (channel) name", true},
    {"et", "string", "", "broadcast event (programme) title", true},
    {"ed", "string", "", "broadcast event short description", true},
    {"sn", "uint32", "", "number of subtitle tracks", true},
    {"sl", "string", "", "language of the first subtitle track (ISO 639-2)", true},
    {"sg", "uint32", "", "flags of the first subtitle track: 1 default, 2 forced", true},
    {"x2", "string", "", "\"su\" of subtitle track 2 (x3 ... x9)", true},
    {"y2", "string", "", "\"sl\" of subtitle track 2 (y3 ... y9)", true},
    {"g2", "uint32", "", "\"sg\" of subtitle track 2 (g3 ... g9)", true},
    {"am", "uint32", "", "1: an animated picture", true},
};
// The header declares the array without a size, so sizeof can only be applied here, after the
// definition. The loops below pick up a new row without another edit.
const size_t kKeyDocCount = sizeof kKeyDocs / sizeof kKeyDocs[0];

// Goes through the rows from the top, so of two rows with one key the second would never be found.
// "r2" has a row but "r3" gives nullptr. The result points into the constant table: the caller
// doesn't own it, and it stays valid while the program runs.
const KeyDoc* FindKeyDoc(const std::string& aKey) {
    for (size_t i = 0; i < kKeyDocCount; ++i) {
        if (aKey == kKeyDocs[i].mKey) return &kKeyDocs[i];
    }
    return nullptr;
}

namespace {

// "|" would end a table cell.
std::string Cell(const std::string& aText) {
    std::string out;
    // Both arms are std::string so that one conditional can yield two characters or one: "a|b"
    // becomes "a\|b".
    for (char c : aText) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}

}  // namespace

// Makes a tagged paragraph of each row: the key in bold, then the meaning with its type. The row
// "dm" gives "duration, rounded to the nearest millisecond (uint32, ms; ours)"; the row "ta", with
// no unit and no mark, gives "number of audio tracks (uint32)".
std::string RecordKeysManSection() {
    std::string section =
        ".SH RECORD KEYS\n"
        "Each key of \"record\" in the JSON, with its type and unit\n"
        "(/usr/share/doc/qvprobe/record-keys.md also names the parsers that write it).\n";
    for (size_t i = 0; i < kKeyDocCount; ++i) {
        const KeyDoc& doc = kKeyDocs[i];
        std::string meaning;
        // A backslash starts an escape in roff, so one in a meaning is written as \e, which prints
        // a backslash. Key, type and unit are not treated this way and must stay free of
        // backslashes.
        for (const char* c = doc.mMeaning; *c; ++c)
            meaning += *c == '\\' ? "\\e" : std::string(1, *c);
        // The line feeds matter: roff knows a request only at the start of a line, and .B sets the
        // rest of its line in bold. The conditionals need their brackets because + binds tighter
        // than ?:.
        section += ".TP\n.B " + std::string(doc.mKey) + "\n" + meaning + " (" + doc.mType +
                   (*doc.mUnit ? std::string(", ") + doc.mUnit : "") +
                   (doc.mfOurs ? "; ours" : "") + ")\n";
    }
    return section;
}

// The rows lead and aWriters is only looked up, so a key in the map without a row leaves no trace
// on the page: writers filed under "r3" don't appear on the row of "r2". Table and sets have a
// fixed order, so the page doesn't depend on the order in which writers were collected, which
// comparing it with a stored file requires.
std::string RecordKeysMarkdown(const std::map<std::string, std::set<std::string>>& aWriters) {
    std::string page =
        "# The keys of the media information record\n"
        "\n"
        "Written by a test (`RecordKeysDoc`) from the library's key names, its exported\n"
        "key lists and the parsers' records of every file under `tests/data`; run\n"
        "`QV_WRITE_DOCS=1 build/qvtests --gtest_filter='RecordKeysDoc.*'` after\n"
        "changing the vocabulary or the fixtures. \"Written by\" names the parsers seen\n"
        "writing the key on those files; \"ours\" marks keys beyond the framework's\n"
        "vocabulary (not in the exported lists). Numbers are JSON numbers in\n"
        "`qvprobe --json`, text is JSON text.\n"
        "\n"
        "| Key | Name | Type | Unit | Meaning | Written by | Ours |\n"
        "|---|---|---|---|---|---|---|\n";
    for (size_t i = 0; i < kKeyDocCount; ++i) {
        const KeyDoc& doc = kKeyDocs[i];
        // May be null, which the line that builds the row turns into an empty name.
        const char* name = qvInfoKeyName(doc.mKey);
        std::string writers;
        // The map is const, so operator[] can't be used. A key without an entry leaves its
        // "Written by" cell empty.
        auto found = aWriters.find(doc.mKey);
        if (found != aWriters.end()) {
            // The comma goes before each name but the first: {"A", "B"} gives "A, B", sorted and
            // without repeats by the set.
            for (const std::string& parser : found->second)
                writers += (writers.empty() ? "" : ", ") + parser;
        }
        // The seven cells follow the header row above; a column added to one must be added to the
        // other. Only the meaning passes through Cell, so the other texts must not contain a bar.
        page += "| `" + std::string(doc.mKey) + "` | `" + (name ? name : "") + "` | " + doc.mType +
                " | " + doc.mUnit + " | " + Cell(doc.mMeaning) + " | " + writers + " | " +
                (doc.mfOurs ? "ours" : "") + " |\n";
    }
    return page;
}
