// The framework's playlist layer: the entry record handed to callers, the
// base of every playlist parser (random access through recorded stream
// positions, resolution of entries against the playlist's location) and the
// factory that picks a parser by MIME type or file extension.
#pragma once

#include <string>
#include <vector>

#include "platform/streams/qvStream.h"
#include "platform/util/qvExport.h"
#include "platform/util/qvPathName.h"

struct QV_EXPORT PlaylistParserEntry {
    qvCString mTitle;
    qvCString mURI;
    uint32 mDuration = 0;  // seconds
    // Where the entry's first line starts, kqvuint64_Max while unset.
    qvuint64 mStreamPos = kqvuint64_Max;
    // Just past the entry's last line.
    qvuint64 mNextEntryStreamPos = 0;
    // Counted from the last seek.
    uint32 mRelativeEntryIndex = 0;
    qvCString mSpecificTags;

    void Reset();
};

// Receives each entry, valid only during the call; true stops the parse.
typedef bool (*PlaylistParserCallback)(PlaylistParserEntry* aEntry, void* aUserData);

// Joins playlist lines to the playlist's location the way a player does:
// URLs with a scheme and absolute paths stay, other lines are taken relative
// to the playlist's directory or URL ('\\' accepted as a separator). The
// location is taken apart once, for every line of the playlist.
class QV_EXPORT qvPlaylistResolver {
  public:
    void SetBase(const qvCString& aLocation);
    const qvCString& GetBase() const { return mBase; }
    // Empty for a blank line.
    qvCString Resolve(const char* aLine, size_t aLength) const;

  private:
    qvCString mBase;
    size_t mSchemeLength = 0;  // of "scheme://" when the location is a URL
    std::string mAuthority;    // "scheme://host:port" of a URL location
    std::string mDirectory;    // up to and including the last separator
};

class QV_EXPORT PlaylistParser {
  public:
    explicit PlaylistParser(qvStream* aStream);
    // aMimeType: the type the caller found the playlist under.
    PlaylistParser(qvStream* aStream, const char* aMimeType);
    virtual ~PlaylistParser() = default;
    PlaylistParser(const PlaylistParser&) = delete;
    PlaylistParser& operator=(const PlaylistParser&) = delete;

    // Hands every entry from the current position on to the callback.
    virtual void ParseAll(PlaylistParserCallback aCallback, void* aUserData) = 0;
    // The first entry at or after a position recorded in an entry's mStreamPos.
    virtual bool FetchEntryAtPos(qvuint64 const& aPosition, PlaylistParserEntry* aEntry);
    // The entry of that index counted from the playlist's start.
    virtual bool FetchEntryAtIndex(uint32 aIndex, PlaylistParserEntry* aEntry);
    // The entry after the last one delivered.
    virtual bool FetchNextEntry(PlaylistParserEntry* aEntry);
    // The full URL or path of a playlist line; empty when the line names nothing.
    virtual qvCString GetFullURLFor(qvCString const& aLine);
    // Restarts the entry count; a parser repositions its reader before calling it.
    virtual bool SeekBytes(qvuint64 const& aPosition);

    const qvPathName& GetPlaylistPath() const { return mPlaylistPath; }
    const qvCString& GetPlaylistMimeType() const { return mPlaylistMimeType; }

  protected:
    // Makes an entry ready for the caller: a title that is not UTF-8 is taken
    // as ISO 8859-1, as older M3U files are.
    void FixEntry(PlaylistParserEntry* aEntry);

    qvStream* mPlaylistStream;
    qvPathName mPlaylistPath;
    qvCString mPlaylistMimeType;
    uint32 mEntryCounter = 0;

  private:
    bool FetchFirst(PlaylistParserEntry* aEntry);

    qvPlaylistResolver mResolver;
};

typedef PlaylistParser* (*PlaylistParserCreateFunc)(qvStream* aStream);

class QV_EXPORT PlaylistParserFactory {
  public:
    // Extensions without the dot; both are compared case-insensitively.
    bool Register(PlaylistParserCreateFunc aCreate, const char* aMimeType, const char* aExtension);
    // A new parser over the stream (the caller deletes it), or NULL.
    PlaylistParser* CreateForMimeType(const char* aMimeType, qvStream* aStream) const;
    PlaylistParser* CreateForExtension(const char* aExtension, qvStream* aStream) const;
    bool HandlesExtension(const char* aExtension) const;

  private:
    struct Entry {
        PlaylistParserCreateFunc mCreate;
        qvCString mMimeType;
        qvCString mExtension;
    };
    const Entry* FindExtension(const char* aExtension) const;
    std::vector<Entry> mEntries;
};

QV_EXPORT qvCString qvPlaylist_ResolveEntry(const qvCString& aPlaylistLocation,
                                            const qvCString& aLine);
