/*
 * Finds an INFO item's id in a table that also says which record field it fills and which group it
 * belongs to, then stores the item's text in that field. The caller's mask picks the groups, so a
 * known id outside them is refused like an unknown one. Text fields are stored even when empty; a
 * track number must parse first.
 */
#include "audio/riff/qvRiffInfo.h"

#include <cstring>

#include "frame/qvInfoKeys.h"

namespace {

enum Target { kTitle, kArtist, kGenre, kDate, kAlbum, kTrack };

struct InfoItem {
    char mId[5];
    Target mTarget;
    uint32 mFields;
};

// "IPRT" (part) carries the track number in files that ffmpeg writes; "ITRK"
// in those of most taggers.
constexpr InfoItem sInfoItems[] = {
    {"INAM", kTitle, kqvRiffInfo_Basic},         {"IART", kArtist, kqvRiffInfo_Basic},
    {"IGNR", kGenre, kqvRiffInfo_Basic},         {"ICRD", kDate, kqvRiffInfo_Basic},
    {"IPRD", kAlbum, kqvRiffInfo_AlbumAndTrack}, {"ITRK", kTrack, kqvRiffInfo_AlbumAndTrack},
    {"IPRT", kTrack, kqvRiffInfo_AlbumAndTrack},
};

// The leading decimal digits of "3" or "3/12"; false when there are none or
// the number does not fit a track number.
bool LeadingNumber(const qvCString& aText, uint16& aValue) {
    uint32 value = 0;
    size_t digits = 0;
    for (; digits < aText.Length(); ++digits) {
        char c = aText.At(digits);
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<uint32>(c - '0');
        // Checked after each digit, so the value is at most 65535 before a step and 655359 after
        // it, and 32 bits cannot wrap.
        if (value > 0xFFFF) return false;
    }
    // "3/12" stops at the slash and gives 3; "/12" and "0" give no number.
    if (digits == 0 || value == 0) return false;
    aValue = static_cast<uint16>(value);
    return true;
}

}  // namespace

bool qvRiffInfo_Apply(const char aId[4], qvByteCursor aPayload, qvMediaInfo& aInfo,
                      uint32 aFields) {
    const InfoItem* item = nullptr;
    for (const InfoItem& row : sInfoItems) {
        if (std::memcmp(row.mId, aId, 4) == 0 && (row.mFields & aFields)) item = &row;
    }
    if (!item) return false;
    const uint8* text = aPayload.Here();
    size_t length = aPayload.Remaining();
    // An empty payload is not searched, as its pointer need not be valid.
    const void* zero = length ? std::memchr(text, 0, length) : nullptr;
    if (zero) length = static_cast<size_t>(static_cast<const uint8*>(zero) - text);
    qvCString value(reinterpret_cast<const char*>(text), length);
    uint16 track = 0;
    switch (item->mTarget) {
        case kTitle:
            aInfo.mTitle = value;
            break;
        case kArtist:
            aInfo.mCreator = value;
            break;
        case kGenre:
            aInfo.mGenre = value;
            break;
        case kAlbum:
            aInfo.mAlbum = value;
            break;
        case kDate:
            aInfo.Set(kqvInfo_MediaReleasedDateTime, qvCString::Format("%s;;;", value.CStr()));
            break;
        case kTrack:
            // On failure the record keeps the track number it had, and the item counts as not
            // taken.
            if (!LeadingNumber(value, track)) return false;
            aInfo.SetTrackNumber(track);
            break;
    }
    return true;
}
