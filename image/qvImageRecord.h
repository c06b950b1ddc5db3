// The step every picture parser's AdjustDLNAInfo begins with: a record that
// another parser wrote (its MIME type differs) is left alone; one of ours is
// an image item. And the orientation keys, written alike by every parser
// that finds an EXIF orientation.
#pragma once

#include "frame/qvInfoKeys.h"
#include "image/qvExif.h"
#include "platform/framework/qvMediaInfo.h"

// True when the record carries aMimeType.
inline bool qvImage_IsOwnRecord(const qvMediaInfo* aInfo, const char* aMimeType) {
    return aInfo && aInfo->GetCString(kqvInfo_MimeType, "") == aMimeType;
}

// As qvImage_IsOwnRecord, and then the record is marked an image item.
inline bool qvImage_ClaimRecord(qvMediaInfo* aInfo, const char* aMimeType) {
    if (!qvImage_IsOwnRecord(aInfo, aMimeType)) return false;
    aInfo->Set(kqvInfo_ClassName, kqvClassName_ImageItem);
    return true;
}

// "or" = an EXIF orientation (1 to 8), and "ro" = the clockwise rotation a
// viewer applies for it where it is a pure rotation; a mirrored orientation
// (2, 4, 5, 7) gives "or" alone.
inline void qvImage_SetOrientation(qvMediaInfo* aInfo, uint32 aOrientation) {
    aInfo->Set(kqvInfo_Orientation, aOrientation);
    int rotation = qvExif_OrientationRotation(aOrientation);
    if (rotation >= 0) aInfo->Set(kqvInfo_Rotation, static_cast<uint32>(rotation));
}
