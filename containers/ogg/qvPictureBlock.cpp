/*
 * Reads the fields of a picture block up to its image data, and decides whether a picture replaces
 * the one already held. The reader returns the field it stopped at and keeps mNeeded at the block
 * length that field requires, so a short buffer shows how much is missing.
 */
#include "containers/ogg/qvPictureBlock.h"

namespace {

constexpr const char* kMimeJPEG = "image/jpeg";
constexpr const char* kMimePNG = "image/png";

// The four 32-bit fields between the description and the data length.
constexpr qvPictureField kDimensionFields[] = {
    kqvPictureField_Width,
    kqvPictureField_Height,
    kqvPictureField_ColorDepth,
    kqvPictureField_PaletteSize,
};

// A length field and the bytes it counts; the bytes are checked against what
// is left before anything is read or skipped.
bool ReadCounted(qvByteCursor& aBlock, qvPictureBlock& aOut, uint32& aLength) {
    aOut.mNeeded = aBlock.Position() + 4;
    if (!aBlock.BE32(aLength)) return false;
    // Added in 64 bits, so a length near 4 GB cannot wrap round.
    aOut.mNeeded = aBlock.Position() + static_cast<qvuint64>(aLength);
    return true;
}

}  // namespace

qvPictureField qvPictureBlock_Read(qvByteCursor aBlock, qvPictureBlock& aOut) {
    aOut = qvPictureBlock();
    aOut.mNeeded = 4;
    if (!aBlock.BE32(aOut.mType)) return kqvPictureField_Type;

    uint32 length = 0;
    if (!ReadCounted(aBlock, aOut, length)) return kqvPictureField_MimeLength;
    if (length > aBlock.Remaining()) return kqvPictureField_Mime;
    aOut.mMimeType = qvCString(reinterpret_cast<const char*>(aBlock.Here()), length);
    if (!aBlock.Skip(length)) return kqvPictureField_Mime;

    if (!ReadCounted(aBlock, aOut, length)) return kqvPictureField_DescriptionLength;
    if (length > aBlock.Remaining() || !aBlock.Skip(length)) return kqvPictureField_Description;

    for (qvPictureField field : kDimensionFields) {
        uint32 unused = 0;
        aOut.mNeeded = aBlock.Position() + 4;
        if (!aBlock.BE32(unused)) return field;
    }
    aOut.mNeeded = aBlock.Position() + 4;
    if (!aBlock.BE32(aOut.mDataLength)) return kqvPictureField_DataLength;
    // The image bytes need not be present. With a 10-byte MIME type and no description they start
    // at 4 + 4 + 10 + 4 + 16 + 4 = 42.
    aOut.mDataPosition = aBlock.Position();
    aOut.mNeeded = aBlock.Position();
    return kqvPictureField_Complete;
}

bool qvPictureBlock_Takes(const qvMediaInfo& aInfo, const qvCString& aMimeType, uint32 aSize) {
    if (aMimeType != kMimeJPEG && aMimeType != kMimePNG) return false;
    if (aInfo.mPictureMimeType.IsEmpty()) return true;
    // Within one type the larger picture wins, and a tie keeps the earlier one.
    if (aInfo.mPictureMimeType == aMimeType) return aInfo.mPictureSize < aSize;
    // A JPEG replaces a PNG whatever their sizes, never the reverse.
    return aInfo.mPictureMimeType == kMimePNG;
}
