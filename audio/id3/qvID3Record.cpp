#include "audio/id3/qvID3Record.h"

#include "frame/qvInfoKeys.h"

void qvID3_WriteTags(const qvID3Tags& aTags, qvMediaInfo* anInfo) {
    if (!anInfo) return;
    if (!aTags.mTitle.IsEmpty()) anInfo->mTitle = aTags.mTitle;
    if (!aTags.mCreator.IsEmpty()) anInfo->mCreator = aTags.mCreator;
    if (!aTags.mAlbum.IsEmpty()) anInfo->mAlbum = aTags.mAlbum;
    if (!aTags.mGenre.IsEmpty()) anInfo->mGenre = aTags.mGenre;
    if (!aTags.mDate.IsEmpty()) anInfo->Set(kqvInfo_MediaReleasedDateTime, aTags.mDate);
    if (aTags.mfHasTrackNumber) anInfo->SetTrackNumber(aTags.mTrackNumber);
    if (aTags.mfHasDiscNumber) anInfo->SetDiscNumber(aTags.mDiscNumber);
    if (aTags.mfHasPicture) {
        anInfo->mPictureMimeType = aTags.mPictureMimeType;
        anInfo->mPictureOffset = aTags.mPictureOffset;
        anInfo->mPictureSize = aTags.mPictureSize;
    }
}

bool qvID3_ReadLeadingTag(qvMediaParserStream& aStream, qvMediaInfo* anInfo) {
    qvBlockCache block(qvStreamWindow(aStream), ID3TagReader::kWorkBufferSize);
    qvByteCursor head;
    id3_version_t version = id3_v1;
    if (!block.Fetch(0, 5, head) || !qvID3_AcceptedVersion(head, version)) return false;
    qvID3Tags tags;
    ID3TagReader reader(block, tags);
    qvuint64 tagEnd = 0;
    reader.GetTag(version, tagEnd);
    qvID3_WriteTags(tags, anInfo);
    return true;
}
