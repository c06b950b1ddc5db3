/*
 * Reads an ID3v2 tag embedded at some offset of a stream, and copies the values of a tag into a
 * media record. The read lays a window over the tag so that the tag walker sees it at offset 0,
 * then turns the picture offsets back into stream offsets. The write merges field by field, and
 * one flag decides whether values already in the record give way.
 */
#include "audio/id3/qvID3Record.h"

#include <vector>

#include "frame/qvInfoKeys.h"
#include "frame/qvStreamWindow.h"

qvuint64 qvID3_TagEnd(const qvID3TagHeader& aHeader) {
    const uint8 kFooterFlag = 0x10;
    qvuint64 end = kqvID3_TagHeaderSize + aHeader.mSize;
    // The flag bit counts in major version 4 alone. A size of 257 ends at 10 + 257 = 267, or at
    // 277 with the footer.
    if (aHeader.mMajor == 4 && (aHeader.mFlags & kFooterFlag)) end += kqvID3_TagHeaderSize;
    return end;
}

bool qvID3_ReadTagAt(qvMediaParserStream& aStream, qvuint64 aOffset, qvuint64 aSize,
                     qvID3Tags& aTags) {
    qvStreamWindow window = qvStreamWindow(aStream).ChildClamped(aOffset, aSize);
    // One block of the default size holds a small tag whole; the reader asks
    // for no more than its work buffer at a time.
    qvBlockCache cache(window);
    qvByteCursor head;
    id3_version_t version = id3_v1;
    // An id3_v1 answer is refused too, because GetTag would then look for an ID3v1 block instead
    // of walking frames.
    if (!cache.Fetch(0, 5, head) || !qvID3_AcceptedVersion(head, version) || version == id3_v1)
        return false;
    qvID3Tags tags;
    ID3TagReader reader(cache, tags);
    qvuint64 tagEnd = 0;
    reader.GetTag(version, tagEnd);
    // A picture is located only when its bytes lie inside the tag's room.
    if (tags.mfHasPicture) {
        // Testing the offset first keeps the subtraction from wrapping. In a window of 1000 bytes
        // a picture at 900 may take 100 bytes; one of 101 loses its location while the text values
        // stay.
        if (tags.mPictureOffset > window.Size() ||
            tags.mPictureSize > window.Size() - tags.mPictureOffset) {
            tags.mfHasPicture = false;
            tags.mPictureMimeType = qvCString();
            tags.mPictureOffset = 0;
            tags.mPictureSize = 0;
        } else {
            tags.mPictureOffset += window.Start();
        }
    }
    // The list keeps the pictures that lie inside the tag's room.
    std::vector<qvMediaPicture> pictures;
    for (qvMediaPicture picture : tags.mPictures) {
        if (picture.mOffset > window.Size() || picture.mSize > window.Size() - picture.mOffset)
            continue;
        picture.mOffset += window.Start();
        pictures.push_back(picture);
    }
    tags.mPictures = pictures;
    // The caller's tags are replaced whole and only here, so a false return leaves them as they
    // were.
    aTags = tags;
    return true;
}

namespace {

// An empty value never erases a text, even with afReplace true.
void SetText(qvCString& aMember, const qvCString& aValue, bool afReplace) {
    if (aValue.IsEmpty() || (!afReplace && !aMember.IsEmpty())) return;
    aMember = aValue;
}

}  // namespace

void qvID3Tags_Write(const qvID3Tags& aTags, qvMediaInfo& aInfo, bool afReplace) {
    SetText(aInfo.mTitle, aTags.mTitle, afReplace);
    SetText(aInfo.mCreator, aTags.mCreator, afReplace);
    SetText(aInfo.mAlbum, aTags.mAlbum, afReplace);
    SetText(aInfo.mGenre, aTags.mGenre, afReplace);
    if (!aTags.mDate.IsEmpty()) aInfo.Set(kqvInfo_MediaReleasedDateTime, aTags.mDate, afReplace);
    // A zero in the record counts as no number, so it is filled even with afReplace false.
    if (aTags.mfHasTrackNumber && (afReplace || aInfo.GetTrackNumber() == 0))
        aInfo.SetTrackNumber(aTags.mTrackNumber);
    if (aTags.mfHasDiscNumber && (afReplace || aInfo.GetDiscNumber() == 0))
        aInfo.SetDiscNumber(aTags.mDiscNumber);
    if (!aTags.mAlbumArtist.IsEmpty() && (afReplace || !aInfo.Has(kqvInfo_AlbumArtist))) {
        aInfo.Set(kqvInfo_AlbumArtist, aTags.mAlbumArtist);
        // The album artist stands in "cr": the track's own artist beside it.
        if (!aTags.mTrackArtist.IsEmpty()) aInfo.Set(kqvInfo_TrackArtist, aTags.mTrackArtist);
    }
    if (aTags.mfCompilation) aInfo.Set(kqvInfo_Compilation, 1u, afReplace);
    // The test runs once, before the loop: with afReplace false the list is added whole or, if the
    // record holds a picture, not at all.
    if (afReplace || aInfo.GetPictures().empty()) {
        for (const qvMediaPicture& picture : aTags.mPictures) aInfo.AddPicture(picture);
    }
    if (aTags.mfHasPicture && (afReplace || !aInfo.HasPicture())) {
        aInfo.mPictureMimeType = aTags.mPictureMimeType;
        aInfo.mPictureOffset = aTags.mPictureOffset;
        aInfo.mPictureSize = aTags.mPictureSize;
    }
}
