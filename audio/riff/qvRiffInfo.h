// Items of a RIFF "LIST" "INFO" chunk (Microsoft's RIFF multimedia
// documents of 1991, section 2-14): each a four-character id and zero-terminated
// text. One reader for the WAV parser and the RIFF/AVI parser.
#pragma once

#include "frame/qvByteCursor.h"
#include "platform/framework/qvMediaInfo.h"

// Which items a parser takes into its record.
enum qvRiffInfoFields {
    // Title, artist, genre and creation date.
    kqvRiffInfo_Basic = 1,
    // Album (the product, "IPRD") and track number.
    kqvRiffInfo_AlbumAndTrack = 2,
    kqvRiffInfo_All = kqvRiffInfo_Basic | kqvRiffInfo_AlbumAndTrack,
};

// Takes one INFO item into the record when its id is one of aFields. The text
// is the payload up to its first zero byte, never beyond the payload. Returns
// true when the item was taken.
bool qvRiffInfo_Apply(const char aId[4], qvByteCursor aPayload, qvMediaInfo& aInfo, uint32 aFields);
