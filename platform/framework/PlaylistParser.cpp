#include "platform/framework/PlaylistParser.h"

#include <string>

#include "platform/util/qvUTF.h"

void PlaylistParserEntry::Reset() {
    mTitle.Clear();
    mURI.Clear();
    mDuration = 0;
    mStreamPos = kqvuint64_Max;
    mNextEntryStreamPos = 0;
    mRelativeEntryIndex = 0;
    mSpecificTags.Clear();
}

PlaylistParser::PlaylistParser(qvStream* aStream) : mPlaylistStream(aStream) {}

PlaylistParser::PlaylistParser(qvStream* aStream, const char* aMimeType)
    : mPlaylistStream(aStream), mPlaylistMimeType(aMimeType) {}

bool PlaylistParser::SeekBytes(qvuint64 const&) {
    mEntryCounter = 0;
    return true;
}

qvCString PlaylistParser::GetFullURLFor(qvCString const& aLine) {
    return qvPlaylist_ResolveEntry(mPlaylistPath.GetFullPath(), aLine);
}

void PlaylistParser::FixEntry(PlaylistParserEntry* aEntry) {
    if (!aEntry || qvCString::IsValidUTF8(aEntry->mTitle.CStr(), aEntry->mTitle.Length())) return;
    aEntry->mTitle = qvUTF_ISO88591ToCString(aEntry->mTitle.CStr(), aEntry->mTitle.Length());
}

namespace {

struct EntryWanted {
    PlaylistParserEntry* mOut;
    uint32 mIndex;
    bool mfAny;
    bool mfFound;
};

bool TakeWanted(PlaylistParserEntry* aEntry, void* aUserData) {
    EntryWanted* wanted = static_cast<EntryWanted*>(aUserData);
    if (!wanted->mfAny && aEntry->mRelativeEntryIndex != wanted->mIndex) return false;
    *wanted->mOut = *aEntry;
    wanted->mfFound = true;
    return true;
}

}  // namespace

bool PlaylistParser::FetchFirst(PlaylistParserEntry* aEntry) {
    EntryWanted wanted{aEntry, 0, true, false};
    ParseAll(TakeWanted, &wanted);
    return wanted.mfFound;
}

bool PlaylistParser::FetchEntryAtPos(qvuint64 const& aPosition, PlaylistParserEntry* aEntry) {
    if (!aEntry || !SeekBytes(aPosition)) return false;
    return FetchFirst(aEntry);
}

bool PlaylistParser::FetchEntryAtIndex(uint32 aIndex, PlaylistParserEntry* aEntry) {
    if (!aEntry || !SeekBytes(0)) return false;
    EntryWanted wanted{aEntry, aIndex, false, false};
    ParseAll(TakeWanted, &wanted);
    return wanted.mfFound;
}

bool PlaylistParser::FetchNextEntry(PlaylistParserEntry* aEntry) {
    return aEntry ? FetchFirst(aEntry) : false;
}

bool PlaylistParserFactory::Register(PlaylistParserCreateFunc aCreate, const char* aMimeType,
                                     const char* aExtension) {
    if (!aCreate) return false;
    mEntries.push_back({aCreate, qvCString(aMimeType).Lower(), qvCString(aExtension).Lower()});
    return true;
}

const PlaylistParserFactory::Entry* PlaylistParserFactory::FindExtension(
    const char* aExtension) const {
    qvCString extension(aExtension);
    if (extension.StartsWith(".")) extension = extension.Mid(1);
    if (extension.IsEmpty()) return nullptr;
    for (const Entry& entry : mEntries) {
        if (entry.mExtension.EqualsNoCase(extension.CStr())) return &entry;
    }
    return nullptr;
}

PlaylistParser* PlaylistParserFactory::CreateForMimeType(const char* aMimeType,
                                                         qvStream* aStream) const {
    if (!aMimeType || !*aMimeType) return nullptr;
    for (const Entry& entry : mEntries) {
        if (entry.mMimeType.EqualsNoCase(aMimeType)) return entry.mCreate(aStream);
    }
    return nullptr;
}

PlaylistParser* PlaylistParserFactory::CreateForExtension(const char* aExtension,
                                                          qvStream* aStream) const {
    const Entry* entry = FindExtension(aExtension);
    return entry ? entry->mCreate(aStream) : nullptr;
}

bool PlaylistParserFactory::HandlesExtension(const char* aExtension) const {
    return FindExtension(aExtension) != nullptr;
}

namespace {

bool IsAlpha(char aChar) {
    return (aChar >= 'a' && aChar <= 'z') || (aChar >= 'A' && aChar <= 'Z');
}

bool IsSchemeChar(char aChar) {
    return IsAlpha(aChar) || (aChar >= '0' && aChar <= '9') || aChar == '+' || aChar == '-' ||
           aChar == '.';
}

// Length of "scheme://" at the start, or 0. A scheme of one letter would be a
// Windows drive, so at least two are asked for.
size_t SchemeLength(const std::string& aText) {
    size_t at = 0;
    while (at < aText.size() && IsSchemeChar(aText[at])) ++at;
    if (at < 2 || !IsAlpha(aText[0])) return 0;
    return aText.compare(at, 3, "://") == 0 ? at + 3 : 0;
}

bool IsWindowsAbsolute(const std::string& aText) {
    if (aText.size() >= 3 && IsAlpha(aText[0]) && aText[1] == ':' &&
        (aText[2] == '\\' || aText[2] == '/'))
        return true;
    return aText.compare(0, 2, "\\\\") == 0;
}

// RFC 3986 section 5.2.4, on a path that starts with '/'; a query or
// fragment behind it is left as it is.
std::string RemoveDotSegments(const std::string& aPath) {
    size_t tail = aPath.find_first_of("?#");
    std::string path = aPath.substr(0, tail);
    std::string rest = tail == std::string::npos ? std::string() : aPath.substr(tail);
    std::vector<std::string> segments;
    bool trailingSlash = false;
    size_t at = 1;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string segment = path.substr(at, slash - at);
        bool last = slash == path.size();
        if (segment == ".") {
            trailingSlash = last;
        } else if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
            trailingSlash = last;
        } else {
            segments.push_back(segment);
            trailingSlash = false;
        }
        at = slash + 1;
    }
    std::string out;
    for (const std::string& segment : segments) out += "/" + segment;
    if (trailingSlash || out.empty()) out += "/";
    return out + rest;
}

qvCString ResolveAgainstURL(const std::string& aBase, size_t aSchemeLength,
                            const std::string& aLine) {
    size_t pathStart = aBase.find_first_of("/?#", aSchemeLength);
    std::string authority = aBase.substr(0, pathStart);
    std::string basePath = pathStart == std::string::npos ? "/" : aBase.substr(pathStart);
    basePath = basePath.substr(0, basePath.find_first_of("?#"));
    if (basePath.empty() || basePath[0] != '/') basePath = "/" + basePath;
    if (aLine.compare(0, 2, "//") == 0)
        return qvCString(aBase.substr(0, aSchemeLength - 2) + aLine);
    if (!aLine.empty() && aLine[0] == '/') return qvCString(authority + RemoveDotSegments(aLine));
    std::string directory = basePath.substr(0, basePath.rfind('/') + 1);
    return qvCString(authority + RemoveDotSegments(directory + aLine));
}

}  // namespace

qvCString qvPlaylist_ResolveEntry(const qvCString& aPlaylistLocation, const qvCString& aLine) {
    qvCString trimmed(aLine);
    trimmed.TrimLeftRight();
    const std::string& line = trimmed.Str();
    if (line.empty()) return qvCString();
    if (SchemeLength(line) || IsWindowsAbsolute(line)) return trimmed;
    std::string relative(line);
    for (char& c : relative) {
        if (c == '\\') c = '/';
    }
    const std::string& base = aPlaylistLocation.Str();
    size_t schemeLength = SchemeLength(base);
    if (schemeLength) return ResolveAgainstURL(base, schemeLength, relative);
    if (relative[0] == '/') return qvCString(relative);
    qvCString directory = qvPathName(base.c_str()).GetDirectory();
    return directory + qvCString(relative);
}
