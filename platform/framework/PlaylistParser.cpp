/*
 * Supplies what playlist parsers share: fetching single entries, repairing titles, choosing a
 * parser by MIME type or extension, and joining playlist lines to the playlist's location. A fetch
 * runs ParseAll with a callback that copies the wanted entry and stops the parse; fetches by
 * position or index seek first. Lines are resolved against a location that SetBase has split into
 * authority and directory, so SetBase has to run before Resolve.
 */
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
    // Derived parsers can change mPlaylistPath, so the base is compared on each call and taken
    // apart again only after a change.
    if (mResolver.GetBase() != mPlaylistPath.GetFullPath())
        mResolver.SetBase(mPlaylistPath.GetFullPath());
    return mResolver.Resolve(aLine.CStr(), aLine.Length());
}

void PlaylistParser::FixEntry(PlaylistParserEntry* aEntry) {
    if (!aEntry) return;
    const std::string& title = aEntry->mTitle.Str();
    // An ASCII byte is never part of a longer UTF-8 sequence, so checking can start at the first
    // other byte. "Caf" followed by a final 0xE9 stops at 3, fails the check and is converted.
    size_t ascii = 0;
    while (ascii < title.size() && static_cast<unsigned char>(title[ascii]) < 0x80) ++ascii;
    if (ascii == title.size() || qvCString::IsValidUTF8(title.data() + ascii, title.size() - ascii))
        return;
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

// ParseAll returns nothing, so mfFound tells a delivered entry from the end of the playlist, where
// *aEntry stays as it was. The pointer must not be null; the callers check it.
bool PlaylistParser::FetchFirst(PlaylistParserEntry* aEntry) {
    EntryWanted wanted{aEntry, 0, true, false};
    ParseAll(TakeWanted, &wanted);
    return wanted.mfFound;
}

bool PlaylistParser::FetchEntryAtPos(qvuint64 const& aPosition, PlaylistParserEntry* aEntry) {
    if (!aEntry || !SeekBytes(aPosition)) return false;
    return FetchFirst(aEntry);
}

// Seeking to 0 restarts the entry count, which makes mRelativeEntryIndex the index from the start.
// For aIndex 2, TakeWanted passes over entries 0 and 1.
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
    // The Create methods call mCreate without a check, so a null one is kept out here.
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
        // The first match in order of registration wins, and a null from its creator is returned
        // without trying later entries.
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
    // The <= lets a path that ends in '/' yield one last empty segment, which brings the slash
    // back: "/a/" gives "a" and "", joined to "/a/" again.
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string segment = path.substr(at, slash - at);
        bool last = slash == path.size();
        if (segment == ".") {
            trailingSlash = last;
        } else if (segment == "..") {
            // A ".." above the root is dropped: "/../x" gives "/x". At the end of the path it
            // leaves a slash: "/a/b/.." gives "/a/".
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

bool IsBlank(char aChar) {
    return aChar == ' ' || aChar == '\t' || aChar == '\r' || aChar == '\n' || aChar == '\v' ||
           aChar == '\f';
}

// Most entries hold no "." or ".." segment and need no rewriting.
bool MayHaveDotSegments(const std::string& aPath) {
    size_t end = aPath.find_first_of("?#");
    std::string path = aPath.substr(0, end);
    return path.find("./") != std::string::npos || path == "." || path == ".." ||
           (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0) ||
           (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0);
}

// aPath must start with '/', since RemoveDotSegments skips the first character unread.
std::string NormalisedURLPath(const std::string& aPath) {
    return MayHaveDotSegments(aPath) ? RemoveDotSegments(aPath) : aPath;
}

}  // namespace

void qvPlaylistResolver::SetBase(const qvCString& aLocation) {
    mBase = aLocation;
    const std::string& base = aLocation.Str();
    mSchemeLength = SchemeLength(base);
    mAuthority.clear();
    if (!mSchemeLength) {
        mDirectory = qvPathName(base.c_str()).GetDirectory().Str();
        return;
    }
    size_t pathStart = base.find_first_of("/?#", mSchemeLength);
    mAuthority = base.substr(0, pathStart);
    std::string path = pathStart == std::string::npos ? "/" : base.substr(pathStart);
    // The query is cut off first, as a slash inside it would otherwise be taken for the last
    // separator.
    path = path.substr(0, path.find_first_of("?#"));
    if (path.empty() || path[0] != '/') path = "/" + path;
    mDirectory = path.substr(0, path.rfind('/') + 1);
}

qvCString qvPlaylistResolver::Resolve(const char* aLine, size_t aLength) const {
    if (!aLine) return qvCString();
    size_t first = 0;
    while (first < aLength && IsBlank(aLine[first])) ++first;
    size_t last = aLength;
    while (last > first && IsBlank(aLine[last - 1])) --last;
    if (first == last) return qvCString();
    std::string line(aLine + first, last - first);
    // Checked before the backslashes are changed, so Windows and network paths keep theirs.
    if (SchemeLength(line) || IsWindowsAbsolute(line)) return qvCString(line);
    for (char& c : line) {
        if (c == '\\') c = '/';
    }
    if (mSchemeLength) {
        if (line.compare(0, 2, "//") == 0)
            return qvCString(mBase.Str().substr(0, mSchemeLength - 2) + line);
        if (line[0] == '/') return qvCString(mAuthority + NormalisedURLPath(line));
        return qvCString(mAuthority + NormalisedURLPath(mDirectory + line));
    }
    if (line[0] == '/') return qvCString(line);
    // Dot segments stay in local paths; only URL paths are rewritten.
    return qvCString(mDirectory + line);
}

qvCString qvPlaylist_ResolveEntry(const qvCString& aPlaylistLocation, const qvCString& aLine) {
    qvPlaylistResolver resolver;
    resolver.SetBase(aPlaylistLocation);
    return resolver.Resolve(aLine.CStr(), aLine.Length());
}
