// ID3 tags of MP3 files: the ID3v2.2, 2.3 and 2.4 frame walks and the ID3v1
// (and ID3v1.1) block, read into a small set of tag values that the MP3 parser writes into
// its record.
#pragma once

#include <memory>

#include "frame/qvBlockCache.h"
#include "frame/qvByteCursor.h"
#include "platform/framework/qvMediaInfo.h"
#include "platform/framework/qvMediaParserStream.h"
#include "platform/util/qvExport.h"

enum id3_version_t {
    id3_v1 = 0,
    id3_v2_0 = 1,  // ID3v2.2, three-character frame ids
    id3_v2_3 = 2,
    id3_v2_4 = 3,
};

// The frames of interest, in the order of the frame-id tables.
enum qvIDTagIdx {
    qvIDTagIdx_Title = 0,
    qvIDTagIdx_Genre,
    qvIDTagIdx_Artist1,
    qvIDTagIdx_Artist2,
    qvIDTagIdx_Album,
    qvIDTagIdx_Length,
    qvIDTagIdx_Embedded_picture,
    qvIDTagIdx_Track_number,
    qvIDTagIdx_Disc_number,
    qvIDTagIdx_Year,
    qvIDTagIdx_RecordingTime,
    qvIDTagIdx_OriginalReleaseYear,
    qvIDTagIdx_Compilation,
    qvIDTagIdx_Count
};

// What a tag gave. A later frame of a kind replaces an earlier one, except
// that the lead-performer frame only fills an empty artist.
struct QV_EXPORT qvID3Tags {
    qvCString mTitle;
    qvCString mCreator;
    qvCString mAlbum;
    qvCString mGenre;
    qvCString mDate;  // "da" form: the frame text followed by ";;;"
    qvCString mAlbumArtist;      // the band/orchestra frame (TPE2)
    qvCString mTrackArtist;      // the lead-performer frame (TPE1)
    bool mfCompilation = false;  // iTunes' TCMP of "1"
    uint16 mTrackNumber = 0;
    uint16 mDiscNumber = 0;
    bool mfHasTrackNumber = false;
    bool mfHasDiscNumber = false;
    bool mfHasLength = false;
    uint32 mDuration = 0;  // whole seconds, from the length frame
    uint32 mDurationMs = 0;  // the length frame's milliseconds
    bool mfHasPicture = false;
    qvCString mPictureMimeType;
    qvuint64 mPictureOffset = 0;
    uint32 mPictureSize = 0;
    std::vector<qvMediaPicture> mPictures;  // every APIC frame, in tag order
};

// The ID3v2 tag header (ID3v2.2, 2.3 and 2.4 share its layout): "ID3", major
// version, revision, flags and the synchsafe size of what follows the header.
struct QV_EXPORT qvID3TagHeader {
    uint8 mMajor = 0;
    uint8 mRevision = 0;
    uint8 mFlags = 0;
    qvuint64 mSize = 0;
};
constexpr uint32 kqvID3_TagHeaderSize = 10;
// The first 10 bytes of aHead as a tag header; false when they are not there
// or do not begin with "ID3".
QV_EXPORT bool qvID3_DecodeTagHeader(qvByteCursor aHead, qvID3TagHeader& aHeader);
// The tags this reader walks: "ID3", major version 2, 3 or 4 and revision 0,
// told from the first 5 bytes of aHead. Other files are looked at for an
// ID3v1 block only.
QV_EXPORT bool qvID3_AcceptedVersion(qvByteCursor aHead, id3_version_t& aVersion);

// Name of an ID3v1 genre index, NULL above the last one.
QV_EXPORT const char* qvID3_GenreName(uint32 anIndex);
// The debug line of a failed read, shared by the tag reader and the MP3 frame
// walk that runs after it.
QV_EXPORT void qvID3_LogCannotRead(qvuint64 aPos, uint32 aCount);
// The genre text of a content-type frame resolved to a name.
QV_EXPORT qvCString qvID3_ResolveGenre(const qvCString& aText);

class QV_EXPORT ID3TagReader {
  public:
    static constexpr uint32 kWorkBufferSize = 1024;
    // A tag up to this size (header included) is read in one call and walked
    // in memory; a larger one is walked in blocks of this size.
    static constexpr uint32 kMaxTagBlockSize = 64 * 1024;
    // The walk ends after this many bytes of frame headers stepped through
    // (empty frames walked 10 bytes at a time) or this many frame headers
    // that lie outside the block held (each a read call).
    static constexpr qvuint64 kMaxHeaderBytesWalked = 1024 * 1024;
    static constexpr uint32 kMaxFarFrameHeaders = 16;

    ID3TagReader(qvMediaParserStream& aStream, qvID3Tags& aTags);
    // Reads through aCache, which the caller may use for its own reads too;
    // its blocks should be kWorkBufferSize bytes.
    ID3TagReader(qvBlockCache& aCache, qvID3Tags& aTags);

    // Readers of a tag at offset 0. aTagHeaderSize (set to 0 by the caller)
    // receives the offset where the audio begins: the tag's end once its
    // header has been accepted, whatever happens in the frame walk.
    void GetID3v24(qvuint64& aTagHeaderSize);
    void GetID3v23(qvuint64& aTagHeaderSize);
    void GetID3v2(qvuint64& aTagHeaderSize);
    // The ID3v1 block of the last 128 bytes; true when one was found.
    bool GetID3v1();
    // The reader that aVersion names; id3_v1 reads the ID3v1 block.
    void GetTag(id3_version_t aVersion, qvuint64& aTagHeaderSize);

    // Text of an ID3v2 encoding byte's kind as UTF-8; never reads past aSize.
    static qvCString DecodeCharSet(char anEncodingType, const char* aStr, size_t aSize);
    // Bytes of a terminated string including its terminator, or 0 when no
    // terminator lies within aMaxSize bytes.
    static size_t GetStringLength(char anEncodingType, const char* aStr, size_t aMaxSize);

  private:
    struct FrameHeader {
        char mId[4];
        qvuint64 mSize;
        uint16 mFlags;
    };

    // A cursor over aCount bytes at aPos, served from the block cache; false
    // when they cannot be read.
    bool Fetch(qvuint64 aPos, uint32 aCount, qvByteCursor& aOut);
    bool ReadTagHeader(uint8& aFlags, qvuint64& aTagSize);
    bool ReadFrameHeader(id3_version_t aVersion, qvuint64 aPos, FrameHeader& aHeader);
    void WalkFrames(id3_version_t aVersion, qvuint64 aPos, qvuint64 anEnd, qvuint64 aTagSize);
    // Frame payload [aPos, aPos + aSize) after any flag fields.
    void ReadEncodedString(id3_version_t anID3Version, qvIDTagIdx anIndex, qvuint64 aPos,
                           qvuint64 aSize);
    void Apply(qvIDTagIdx anIndex, const qvCString& aText);
    void RecordPicture(id3_version_t anID3Version, qvByteCursor aPayload, qvuint64 aPos,
                       qvuint64 aSize);
    static qvCString GetID3V1Tag(const qvByteCursor& aBlock, size_t anOffset);
    // The ID3v1 year (when no date was set) and the ID3v1.1 track number.
    void ReadID3v1YearAndTrack(qvByteCursor aBlock);

    qvMediaParserStream& mStream;
    qvID3Tags& mTags;
    bool mfUnsynchronised = false;
    // One block read serves the frame headers and short text frames that
    // follow, which keeps the read calls of a tag low on network streams.
    qvBlockCache mOwnCache;
    qvBlockCache& mCache;
    // The tag's own block, [0, mTagBlockEnd), once its header gave the size.
    std::unique_ptr<qvBlockCache> mTagBlock;
    qvuint64 mTagBlockEnd = 0;
};
