/*
 * Turns an M3U or HLS playlist into entries handed to a callback. ParseAll pulls lines from the
 * line reader and HandleLine sorts them: #EXTINF and #EXT-X-STREAM-INF lines fill a pending entry,
 * a URI line completes it, and the other known tags go out as entries of their own. One entry
 * object serves the whole parse and ResetPending clears it between uses. ParseTags separately
 * decodes a tag line into a heap value whose type depends on the kind returned, and FreeTag must
 * be given that same kind to release it.
 */
#include "playlist/M3UParser.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/util/qvMemory.h"

namespace {

// Kept out of sTagPrefixes, so FindTag does not report it; HandleLine tests for it first.
constexpr const char kExtInf[] = "#EXTINF:";
constexpr const char kStreamInf[] = "#EXT-X-STREAM-INF:";

struct qvTagPrefix {
    const char* mPrefix;
    M3UParser::TagKind mKind;
    // False for "#EXT-X-STREAM-INF:", which waits for the URI line it describes.
    bool mfOwnEntry;
};

// In the order ParseTags tries them.
constexpr qvTagPrefix sTagPrefixes[] = {
    {"#EXT-X-VERSION:", M3UParser::kXVersion, true},
    {"#EXT-X-TARGETDURATION:", M3UParser::kXTargetDuration, true},
    {"#EXT-X-KEY:", M3UParser::kXKey, true},
    {kStreamInf, M3UParser::kXStreamInf, false},
    {"#EXT-X-MEDIA-SEQUENCE:", M3UParser::kXMediaSequence, true},
    {"#EXT-X-PROGRAM-DATE-TIME:", M3UParser::kXProgramDateTime, true},
    {"#EXT-X-ALLOW-CACHE:", M3UParser::kXAllowCache, true},
    {"#EXT-X-ENDLIST", M3UParser::kXEndlist, true},
};

struct qvFormatHeader {
    const char* mHeader;
    M3UParser::Format mFormat;
};

constexpr qvFormatHeader sFormatHeaders[] = {
    {"#M3U", M3UParser::kFormat_M3U},
    {"#EXTM3U", M3UParser::kFormat_EXTM3U},
    {"#V3M3U", M3UParser::kFormat_V3M3U},
};

char UpperASCII(char aChar) {
    return aChar >= 'a' && aChar <= 'z' ? static_cast<char>(aChar - 'a' + 'A') : aChar;
}

// aPrefix is upper case; the text ends at its zero.
bool StartsWithNoCase(const char* aText, const char* aPrefix) {
    for (; *aPrefix; ++aText, ++aPrefix) {
        // The end of a short text differs from any prefix character, so the comparison stops there
        // and never reads beyond it.
        if (UpperASCII(*aText) != *aPrefix) return false;
    }
    return true;
}

// No prefix in the table begins another one, so at most one entry can match.
const qvTagPrefix* FindTag(const char* aLine) {
    for (const qvTagPrefix& tag : sTagPrefixes) {
        if (StartsWithNoCase(aLine, tag.mPrefix)) return &tag;
    }
    return nullptr;
}

bool IsBlank(char aChar) {
    return aChar == ' ' || aChar == '\t' || aChar == '\v' || aChar == '\f';
}

qvCString TrimLeft(const qvCString& aText) {
    size_t at = 0;
    while (at < aText.Length() && IsBlank(aText.At(at))) ++at;
    return at ? aText.Mid(at) : aText;
}

// The decimal digits at the start of the text: "2.000000" gives 2, text that
// does not start with a digit ("-1") gives 0, and so does a number too large
// for 32 bits.
uint32 LeadingUInt32(const char* aText) {
    qvuint64 value = 0;
    for (; *aText >= '0' && *aText <= '9'; ++aText) {
        value = value * 10 + static_cast<qvuint64>(*aText - '0');
        // Testing after each digit keeps value far below the 64-bit limit however long the digit
        // run is; 4294967296 gives 0.
        if (value > UINT32_MAX) return 0;
    }
    return static_cast<uint32>(value);
}

uint32 LeadingUInt32(const std::string& aText) {
    return LeadingUInt32(aText.c_str());
}

// "-5" gives -5 and "+7" gives 7. A magnitude above INT32_MAX gives 0, which also covers
// -2147483648.
int32 LeadingInt32(const std::string& aText) {
    bool negative = !aText.empty() && aText[0] == '-';
    size_t start = !aText.empty() && (aText[0] == '-' || aText[0] == '+') ? 1 : 0;
    uint32 magnitude = LeadingUInt32(aText.c_str() + start);
    if (magnitude > static_cast<uint32>(INT32_MAX)) return 0;
    return negative ? -static_cast<int32>(magnitude) : static_cast<int32>(magnitude);
}

// The value of one attribute of an HLS attribute list (RFC 8216 section 4.2).
// A name counts only where an attribute starts, at the list's start or after
// a ',' outside quotes, so "BANDWIDTH" is not found inside
// "AVERAGE-BANDWIDTH". A quoted value gives the text between the quotes, or
// the rest of the line when the closing quote is missing.
bool FindAttribute(const std::string& aList, const char* aName, std::string& aValue,
                   bool afAnyCase = false) {
    const size_t nameLength = std::strlen(aName);
    size_t at = 0;
    while (at < aList.size()) {
        while (at < aList.size() && aList[at] == ' ') ++at;
        bool named = afAnyCase ? StartsWithNoCase(aList.c_str() + at, aName)
                               : aList.compare(at, nameLength, aName) == 0;
        // The '=' must follow at once, so a longer name that merely begins with aName is passed
        // over.
        if (named && at + nameLength < aList.size() && aList[at + nameLength] == '=') {
            size_t value = at + nameLength + 1;
            if (value < aList.size() && aList[value] == '"') {
                size_t close = aList.find('"', value + 1);
                aValue = aList.substr(
                    value + 1, close == std::string::npos ? std::string::npos : close - value - 1);
            } else {
                size_t comma = aList.find(',', value);
                aValue = aList.substr(
                    value, comma == std::string::npos ? std::string::npos : comma - value);
            }
            // The first attribute with the name wins; aValue is left untouched when none is found.
            return true;
        }
        bool quoted = false;
        // Moves to the next separator, ignoring commas inside quotes: in CODECS="a,b",BANDWIDTH=5
        // the comma after a is passed over, and the search resumes at BANDWIDTH.
        while (at < aList.size() && (quoted || aList[at] != ',')) {
            if (aList[at] == '"') quoted = !quoted;
            ++at;
        }
        ++at;
    }
    return false;
}

// The caller owns the result, which is null only when the structure itself cannot be allocated. An
// IV without its 0x prefix is ignored while the rest of the key is kept; "0x1A" is stored as "1A".
EncryptionInfo* DecodeKey(const std::string& aList) {
    EncryptionInfo* info = new (std::nothrow) EncryptionInfo;
    if (!info) return nullptr;
    std::string value;
    // Any method other than the exact text "AES-128" gives 0.
    if (FindAttribute(aList, "METHOD", value)) info->mEncryptionMethod = value == "AES-128" ? 1 : 0;
    if (FindAttribute(aList, "URI", value))
        info->mEncryptionKeyURI = new (std::nothrow) qvCString(value);
    // The IV attribute is matched in either case, like its 0x prefix.
    if (FindAttribute(aList, "IV", value, true) && value.size() >= 2 && value[0] == '0' &&
        (value[1] == 'x' || value[1] == 'X'))
        info->mIV = new (std::nothrow) qvCString(value.substr(2));
    return info;
}

StreamInformation* DecodeStreamInf(const std::string& aList) {
    StreamInformation* info = new (std::nothrow) StreamInformation;
    if (!info) return nullptr;
    std::string value;
    if (FindAttribute(aList, "BANDWIDTH", value)) info->mBandwidth = LeadingUInt32(value);
    if (FindAttribute(aList, "PROGRAM-ID", value)) info->mProgramId = LeadingInt32(value);
    if (FindAttribute(aList, "CODECS", value)) info->mCodecs = new (std::nothrow) qvCString(value);
    if (FindAttribute(aList, "RESOLUTION", value)) {
        // "1280x720" splits at index 4 into 1280 and 720. With no x the whole text is read as the
        // width and mResY is not touched.
        size_t x = value.find_first_of("xX");
        info->mResX = LeadingInt32(value.substr(0, x));
        if (x != std::string::npos) info->mResY = LeadingInt32(value.substr(x + 1));
    }
    return info;
}

char* CopyText(const qvCString& aText) {
    char* copy = static_cast<char*>(qvMalloc(aText.Length() + 1));
    if (copy) std::memcpy(copy, aText.CStr(), aText.Length() + 1);
    return copy;
}

// The pointer's real type follows aKind and is lost in the void*, so each case here must agree
// with the matching case in FreeTag. Null means a failed allocation or kXNone.
void* DecodeTag(M3UParser::TagKind aKind, const qvCString& aRest) {
    qvCString rest = TrimLeft(aRest);
    switch (aKind) {
        case M3UParser::kXVersion:
        case M3UParser::kXTargetDuration:
            return new (std::nothrow) uint32(LeadingUInt32(rest.CStr()));
        case M3UParser::kXKey:
            // Attribute lists are passed untrimmed, since FindAttribute skips leading spaces
            // itself.
            return DecodeKey(aRest.Str());
        case M3UParser::kXStreamInf:
            return DecodeStreamInf(aRest.Str());
        case M3UParser::kXMediaSequence:
            return new (std::nothrow) qvCString(rest);
        case M3UParser::kXProgramDateTime:
            // This value comes from qvMalloc, unlike the others made with new, and so needs
            // qvFree.
            return CopyText(rest);
        case M3UParser::kXAllowCache:
            return new (std::nothrow) uint8(rest == "YES" ? 1 : 0);
        case M3UParser::kXEndlist:
            return new (std::nothrow) uint8(1);
        case M3UParser::kXNone:
            break;
    }
    return nullptr;
}

const char* SkipBlanks(const char* aText) {
    while (IsBlank(*aText)) ++aText;
    return aText;
}

// Clears what one entry gathered; the specific tags stay for the entries
// that follow.
void ResetPending(PlaylistParserEntry& aEntry) {
    aEntry.mTitle.Clear();
    aEntry.mURI.Clear();
    aEntry.mDuration = 0;
    // The maximum value marks the position as unset; HandleURILine tests for it.
    aEntry.mStreamPos = kqvuint64_Max;
    aEntry.mRelativeEntryIndex = 0;
}

}  // namespace

EncryptionInfo::~EncryptionInfo() {
    delete mEncryptionKeyURI;
    delete mIV;
}

StreamInformation::~StreamInformation() {
    delete mCodecs;
}

// Both bases read the same stream. A null stream gives an empty playlist path.
M3UParser::M3UParser(qvStream* aStream) : PlaylistParser(aStream), TextLineParser(aStream) {
    mPlaylistMimeType = kMimeType;
    mPlaylistPath = qvPathName::MakeFilePath(aStream ? aStream->GetLocation().CStr() : "");
}

M3UParser::M3UParser(qvStream* aStream, const char* aMimeType)
    : PlaylistParser(aStream, aMimeType), TextLineParser(aStream) {
    mPlaylistMimeType = kMimeType;
    mPlaylistPath = qvPathName::MakeFilePath(aStream ? aStream->GetLocation().CStr() : "");
}

PlaylistParser* M3UParser::Create(qvStream* aStream) {
    return new (std::nothrow) M3UParser(aStream);
}

void M3UParser::RegisterTo(PlaylistParserFactory* aFactory) {
    if (aFactory) aFactory->Register(Create, kMimeType, "m3u");
}

// The line reader moves first, and if it fails the playlist side is left alone.
bool M3UParser::SeekBytes(qvuint64 const& aPosition) {
    if (!TextLineParser::SeekBytes(aPosition)) return false;
    return PlaylistParser::SeekBytes(aPosition);
}

// The caller owns *aResult and releases it with FreeTag. A null aResult only identifies the tag.
// For kXNone *aResult is not written, and a known kind can still come with a null value when
// memory runs out.
M3UParser::TagKind M3UParser::ParseTags(qvCString aLine, void** aResult) {
    const qvTagPrefix* tag = FindTag(aLine.CStr());
    if (!tag) return kXNone;
    if (aResult) *aResult = DecodeTag(tag->mKind, aLine.Mid(std::strlen(tag->mPrefix)));
    return tag->mKind;
}

// A null aValue is harmless for every kind. The casts restore the type DecodeTag created, so that
// the destructors free the strings held by keys and stream information.
void M3UParser::FreeTag(TagKind aKind, void* aValue) {
    switch (aKind) {
        case kXVersion:
        case kXTargetDuration:
            delete static_cast<uint32*>(aValue);
            break;
        case kXKey:
            delete static_cast<EncryptionInfo*>(aValue);
            break;
        case kXStreamInf:
            delete static_cast<StreamInformation*>(aValue);
            break;
        case kXMediaSequence:
            delete static_cast<qvCString*>(aValue);
            break;
        case kXProgramDateTime:
            qvFree(aValue);
            break;
        case kXAllowCache:
        case kXEndlist:
            delete static_cast<uint8*>(aValue);
            break;
        case kXNone:
            break;
    }
}

void M3UParser::ParseAll(PlaylistParserCallback aCallback, void* aUserData) {
    if (!aCallback) return;
    // Lives across lines, because title, duration and tags arrive before the URI they belong to.
    PlaylistParserEntry entry;
    // The header is read again only by a parse from the start; a parse resumed
    // at a recorded position keeps the format found before.
    if (GetLineStreamPos() + GetLineLength() == 0) mFormat = kFormat_Undetermined;
    for (;;) {
        char* line = nullptr;
        qvStreamingStatus status = GetNextLine(&line);
        // The reader gives no line only at the end of the stream or on an error.
        if (!line) break;
        if (HandleLine(line, entry, aCallback, aUserData)) break;
        // A line can arrive together with an end or error status, so it is handled before the loop
        // stops.
        if (status != qvStreamingStatus_NoError) break;
    }
}

bool M3UParser::HandleLine(const char* aRaw, PlaylistParserEntry& aEntry,
                           PlaylistParserCallback aCallback, void* aUserData) {
    const char* line = SkipBlanks(aRaw);
    // Blank lines carry nothing, even between an #EXTINF line and its URI.
    if (*line == '\0') return false;
    if (*line != '#') return HandleURILine(line, aEntry, aCallback, aUserData);
    // The first recognised header settles the format; until then each '#' line is tried. A header
    // line goes on through the tests below but matches no tag, so it makes no entry.
    if (mFormat == kFormat_Undetermined) DetectFormat(line);
    if (StartsWithNoCase(line, kExtInf)) {
        ReadExtInf(line, aEntry);
        return false;
    }
    return HandleTagLine(line, aEntry, aCallback, aUserData);
}

void M3UParser::DetectFormat(const char* aLine) {
    qvCString header(aLine);
    header.Trim();
    for (const qvFormatHeader& format : sFormatHeaders) {
        // The whole line must equal the header once trailing blanks are gone.
        if (header.EqualsNoCase(format.mHeader)) mFormat = format.mFormat;
    }
}

void M3UParser::ReadExtInf(const char* aLine, PlaylistParserEntry& aEntry) const {
    // Records where the #EXTINF line starts, not the URI line, so that a parse resumed at this
    // entry reads its title and duration again.
    aEntry.mStreamPos = GetLineStreamPos();
    // sizeof counts the terminating zero, so 9 - 1 skips the 8 characters of the prefix.
    const char* rest = SkipBlanks(aLine + sizeof kExtInf - 1);
    aEntry.mDuration = LeadingUInt32(rest);
    const char* comma = std::strchr(rest, ',');
    // In this format the title follows the second comma: "120,x,Song" gives "Song", and a single
    // comma gives an empty title. In the others it follows the first, so "120,A,B" gives "A,B".
    if (mFormat == kFormat_V3M3U) comma = comma ? std::strchr(comma + 1, ',') : nullptr;
    aEntry.mTitle = comma ? comma + 1 : "";
    aEntry.mTitle.TrimLeftRight();
}

bool M3UParser::HandleTagLine(const char* aLine, PlaylistParserEntry& aEntry,
                              PlaylistParserCallback aCallback, void* aUserData) {
    const qvTagPrefix* tag = FindTag(aLine);
    if (!tag) return false;
    aEntry.mStreamPos = GetLineStreamPos();
    // Holds one tag line at a time: each known tag replaces the one before.
    aEntry.mSpecificTags = aLine;
    // The stream tag stops here with its position and text stored, and HandleURILine reports them
    // with the URI that follows.
    if (!tag->mfOwnEntry) return false;
    aEntry.mURI = kTagEntryURI;
    aEntry.mNextEntryStreamPos = GetLineStreamPos() + GetLineLength();
    // Tag entries and URI entries draw on the same counter, so the index runs on across both.
    aEntry.mRelativeEntryIndex = mEntryCounter++;
    // A true result from the callback ends ParseAll.
    bool stop = aCallback(&aEntry, aUserData);
    ResetPending(aEntry);
    return stop;
}

bool M3UParser::HandleURILine(const char* aLine, PlaylistParserEntry& aEntry,
                              PlaylistParserCallback aCallback, void* aUserData) {
    // An earlier tag line has already set the start of the entry; a bare URI line starts its own.
    if (aEntry.mStreamPos == kqvuint64_Max) aEntry.mStreamPos = GetLineStreamPos();
    aEntry.mNextEntryStreamPos = GetLineStreamPos() + GetLineLength();
    aEntry.mURI = GetFullURLFor(qvCString(aLine));
    bool stop = false;
    // When no URL results the entry is dropped without a callback and the counter stays put,
    // leaving no gap in the indexes.
    if (!aEntry.mURI.IsEmpty()) {
        aEntry.mRelativeEntryIndex = mEntryCounter++;
        // Must come before the callback, which receives the entry as FixEntry leaves it.
        FixEntry(&aEntry);
        stop = aCallback(&aEntry, aUserData);
    }
    // Runs for dropped entries too, so their title and duration do not pass to the next URI.
    ResetPending(aEntry);
    return stop;
}
