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

// Reads the picture from aFd and writes the image to aOut; false with errno
// set when it cannot be read, is damaged, or cannot be written.
bool WritePicture(int aFd, const LocatedPicture& aPicture, FILE* aOut);
