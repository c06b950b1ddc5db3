// The EXIF block (CIPA DC-008, Exif 2.3, 4.5): a TIFF structure whose first
// directory (IFD0) describes the main picture and may point at the EXIF
// sub-directory, and whose second (IFD1) describes the thumbnail. JPEG APP1
// segments, WebP "EXIF" chunks and HEIF "Exif" items carry one.
#pragma once

#include "frame/qvBlockCache.h"
#include "platform/util/qvCString.h"

// What an EXIF block told; a flag per fact, so that a fact absent from the
// block leaves the record alone.
struct qvExifFacts {
    bool mfArtist = false;
    qvCString mArtist;
    bool mfDate = false;
    qvCString mDate;  // the record's four date fields
    bool mfOrientation = false;
    uint32 mOrientation = 0;  // 1 to 8 (TIFF 6.0, Orientation)
    bool mfThumbnail = false;
    qvCString mThumbnailMimeType;
    qvuint64 mThumbnailOffset = 0;  // in the cache's window
    uint32 mThumbnailSize = 0;
};

// The TIFF structure of [aStart, aStart + aSize) in the cache's window. False
// when it is damaged before any directory was read whole: a bad header, an
// entry count or entry data beyond the block, and with afFirstAfterHeader a
// first directory that does not follow the header at once (a JPEG's APP1
// rule; other containers' writers leave room there, as exiftool does).
bool qvExif_Read(qvBlockCache& aCache, qvuint64 aStart, qvuint64 aSize, qvExifFacts& aFacts,
                 bool afFirstAfterHeader = true);

// The clockwise rotation in degrees that a viewer applies for an EXIF
// orientation (1 -> 0, 6 -> 90, 3 -> 180, 8 -> 270), or -1 for the mirrored
// ones (2, 4, 5, 7) and values outside 1 to 8.
int qvExif_OrientationRotation(uint32 aOrientation);

// "YYYY:MM:DD HH:MM:SS" into the record's four date fields.
qvCString qvExif_Date(const qvCString& aText);
