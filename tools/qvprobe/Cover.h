// Writing a located picture: the bytes at its offset as stored, or, for a
// picture kept as the Base64 text of a FLAC picture block (a Vorbis comment's
// METADATA_BLOCK_PICTURE), the image inside the decoded block.
#pragma once

#include <cstdio>
#include <string>

#include "platform/util/qvTypes.h"

constexpr uint32 kCoverEncoding_Raw = 0;
constexpr uint32 kCoverEncoding_Base64PictureBlock = 1;
// The same text spread over Ogg pages: mOffset is the page that holds its
// first byte, mDataOffset where it starts in that page's payload, mSize its
// length; the image's place is read from the decoded block.
constexpr uint32 kCoverEncoding_Base64OggPages = 2;

struct LocatedPicture {
    std::string mMime;
    qvuint64 mOffset = 0;
    uint32 mSize = 0;  // of the stored bytes (the Base64 text when encoded)
    uint32 mEncoding = kCoverEncoding_Raw;
    uint32 mDataOffset = 0;  // where the image starts in the decoded block
};

// The name "picture" gives the encoding in the JSON: "none" for bytes stored
// as they are.
const char* CoverEncodingName(uint32 aEncoding);

enum CoverStatus {
    kCover_Written,
    kCover_ReadFailed,   // mErrno says why
    kCover_Damaged,      // the stored bytes do not hold the image the record locates
    kCover_WriteFailed,  // mErrno says why
};

struct CoverResult {
    CoverStatus mStatus = kCover_Written;
    int mErrno = 0;
};

// Reads the picture from aFd and writes the image to aOut (which may buffer:
// a write error can also show only when it is flushed).
CoverResult CopyPicture(int aFd, const LocatedPicture& aPicture, FILE* aOut);
// CopyPicture, true when written.
bool WritePicture(int aFd, const LocatedPicture& aPicture, FILE* aOut);
