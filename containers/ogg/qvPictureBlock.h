// The FLAC picture block (FLAC format, METADATA_BLOCK_PICTURE): the layout of
// a native FLAC file's PICTURE block and, base64-encoded, of the Vorbis
// comment of that name in Ogg files. All integers are 32-bit big-endian.
#pragma once

#include "frame/qvByteCursor.h"
#include "platform/framework/qvMediaInfo.h"

// The picture type of a front cover (FLAC format, like ID3v2 APIC).
constexpr uint32 kqvPictureType_CoverFront = 3;

// The fields of the block, in order; a read stops at the first that is not there.
enum qvPictureField {
    kqvPictureField_Type,
    kqvPictureField_MimeLength,
    kqvPictureField_Mime,
    kqvPictureField_DescriptionLength,
    kqvPictureField_Description,
    kqvPictureField_Width,
    kqvPictureField_Height,
    kqvPictureField_ColorDepth,
    kqvPictureField_PaletteSize,
    kqvPictureField_DataLength,
    kqvPictureField_Complete,  // every field up to the picture data was read
};

struct qvPictureBlock {
    uint32 mType = 0;
    qvCString mMimeType;
    uint32 mDataLength = 0;
    // Where the picture data starts, counted from the block's first byte.
    qvuint64 mDataPosition = 0;
    // Bytes of the block the fields read so far (and the one that failed) need.
    qvuint64 mNeeded = 0;
};

// Reads the fields before the picture data from aBlock; answers the first
// field that does not fit in it, or kqvPictureField_Complete. Every length is
// compared with the bytes left before it is used.
qvPictureField qvPictureBlock_Read(qvByteCursor aBlock, qvPictureBlock& aOut);

// Whether a picture of type aMimeType and size aSize replaces the record's:
// only JPEG and PNG pictures are kept; the first is taken, a larger one of the
// same type replaces it, and a JPEG replaces a PNG, never the other way.
bool qvPictureBlock_Takes(const qvMediaInfo& aInfo, const qvCString& aMimeType, uint32 aSize);
