/*
 * Reads an APE tag backwards from the end of a file into the same tag values that the ID3 reader
 * fills. The footer is found first, because it alone tells where the items begin; the items are
 * then walked forwards, each one's sizes leading to the next. Text items are matched by key and
 * stored as fields, while cover items are recorded only by type, offset and size, without loading
 * the image. All reads go through the caller's block cache, with positions relative to its window.
 */
#include "audio/apev2/qvApeTag.h"

#include <cstring>

#include "platform/log/qvLog.h"

namespace {

constexpr uint32 kFooterSize = 32;
constexpr uint32 kID3v1Size = 128;
constexpr uint32 kItemHeaderSize = 8;
// Keys are 2 to 255 printable ASCII characters, as APEv2 defines them.
constexpr uint32 kMaxKeyLength = 255;
// Items looked at (a real tag has a dozen or two; each item a block apart
// costs a read), and bytes of text kept from one value.
constexpr uint32 kMaxItems = 64;
constexpr uint32 kMaxText = 1024;
// Bytes looked at for the file name that begins a cover item's value.
constexpr uint32 kMaxCoverName = 512;
// The footer's flags: bit 29 marks the header, which a footer is not.
constexpr uint32 kFlagIsHeader = 1u << 29;
// Item flags, bits 1-2: 0 UTF-8 text, 1 binary, 2 external locator.
constexpr uint32 kItemTypeMask = 0x6;
constexpr uint32 kItemTypeText = 0x0;
constexpr uint32 kItemTypeBinary = 0x2;
constexpr uint32 kVersion1 = 1000;
constexpr uint32 kVersion2 = 2000;

// aEnd is the offset just past the footer. With aEnd 5000 and a tag size of 232, the items start
// at 4768 and end at 4968, where the footer begins.
bool ReadFooterAt(qvBlockCache& aCache, qvuint64 aEnd, qvApeTagFooter& aFooter) {
    qvByteCursor footer;
    uint32 version = 0, size = 0, count = 0, flags = 0;
    if (aEnd < kFooterSize || !aCache.FetchBefore(aEnd, kFooterSize, footer) ||
        !footer.Peek("APETAGEX", 8) || !footer.Skip(8) || !footer.LE32(version) ||
        !footer.LE32(size) || !footer.LE32(count) || !footer.LE32(flags))
        return false;
    if ((version != kVersion1 && version != kVersion2) || (flags & kFlagIsHeader)) return false;
    // The size counts the items and the footer, never the optional header.
    if (size < kFooterSize || size > aEnd) {
        QV_LOG_WARNING("APE: tag size %u does not fit the file before %llu\n",
                       static_cast<unsigned>(size), static_cast<unsigned long long>(aEnd));
        return false;
    }
    // The result is written only after every check has passed, so a failed look leaves aFooter as
    // it was. Since size is at least kFooterSize, mItems never lies beyond mItemsEnd, which the
    // subtractions in qvApeTag_ReadItems rely on.
    aFooter.mVersion = version;
    aFooter.mItemsEnd = aEnd - kFooterSize;
    aFooter.mItems = aEnd - size;
    aFooter.mItemCount = count;
    return true;
}

// Keys compare without regard to ASCII case.
bool KeyIs(const char* aKey, const char* aName) {
    for (;; ++aKey, ++aName) {
        char a = *aKey >= 'A' && *aKey <= 'Z' ? static_cast<char>(*aKey + 32) : *aKey;
        char b = *aName >= 'A' && *aName <= 'Z' ? static_cast<char>(*aName + 32) : *aName;
        if (a != b) return false;
        // Both characters are equal here, so a NUL means that both strings ended together; a mere
        // prefix has already failed the comparison above.
        if (a == 0) return true;
    }
}

// Reads the digits after any leading spaces and stops at the first other character, so "3/12"
// gives 3. Text without a leading number gives 0, which callers treat as no number.
uint16 LeadingNumber(const qvCString& aText) {
    uint32 value = 0;
    const char* p = aText.CStr();
    while (*p == ' ') ++p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<uint32>(*p - '0');
        // Checking after each digit keeps the 32-bit value from overflowing: it is at most 65535
        // before the next multiplication. "70000" gives 0 rather than a truncated number.
        if (value > 65535) return 0;
    }
    return static_cast<uint16>(value);
}

// An empty value never clears a field, but a later item with the same key replaces an earlier one.
// Unknown keys are ignored.
void ApplyText(const char* aKey, const qvCString& aText, qvID3Tags& aTags) {
    if (aText.IsEmpty()) return;
    if (KeyIs(aKey, "Title")) {
        aTags.mTitle = aText;
    } else if (KeyIs(aKey, "Artist")) {
        aTags.mCreator = aText;
    } else if (KeyIs(aKey, "Album")) {
        aTags.mAlbum = aText;
    } else if (KeyIs(aKey, "Album Artist") || KeyIs(aKey, "AlbumArtist")) {
        aTags.mAlbumArtist = aText;
    } else if (KeyIs(aKey, "Compilation")) {
        aTags.mfCompilation = LeadingNumber(aText) != 0;
    } else if (KeyIs(aKey, "Genre")) {
        aTags.mGenre = aText;
    } else if (KeyIs(aKey, "Year")) {
        // The year fills the first of four semicolon-separated parts, so "1998" is stored as
        // "1998;;;".
        aTags.mDate = qvCString::Format("%s;;;", aText.CStr());
    } else if (KeyIs(aKey, "Track")) {
        uint16 track = LeadingNumber(aText);
        if (track != 0) {
            aTags.mTrackNumber = track;
            aTags.mfHasTrackNumber = true;
        }
    } else if (KeyIs(aKey, "Disc")) {
        uint16 disc = LeadingNumber(aText);
        if (disc != 0) {
            aTags.mDiscNumber = disc;
            aTags.mfHasDiscNumber = true;
        }
    }
}

// The first of the value's NUL-separated texts, as UTF-8.
qvCString ReadTextValue(qvBlockCache& aCache, qvuint64 aValue, uint32 aSize) {
    // A longer value is cut, not refused. The cut can split a multi-byte character, so
    // ValidateUTF8 has to run after it.
    uint32 count = aSize < kMaxText ? aSize : kMaxText;
    qvByteCursor value;
    if (count == 0 || !aCache.Fetch(aValue, count, value)) return qvCString();
    const void* zero = std::memchr(value.Data(), 0, value.Size());
    size_t length = zero ? static_cast<const uint8*>(zero) - value.Data() : value.Size();
    qvCString text(reinterpret_cast<const char*>(value.Data()), length);
    text.TrimLeftRight();
    text.ValidateUTF8();
    return text;
}

// The picture types of the cover items (the ID3v2 APIC numbering).
struct CoverItem {
    const char* mKey;
    uint32 mType;
};
constexpr CoverItem sCoverItems[] = {
    {"Cover Art (Front)", 3},
    {"Cover Art (Back)", 4},
    {"Cover Art (Other)", 0},
};

// "Cover Art (...)": a file name, NUL, then the image bytes. Every cover is
// listed; the front cover is the record's picture.
void ReadCover(qvBlockCache& aCache, qvuint64 aValue, uint32 aSize, uint32 aType,
               qvID3Tags& aTags) {
    uint32 count = aSize < kMaxCoverName ? aSize : kMaxCoverName;
    qvByteCursor value;
    if (count == 0 || !aCache.Fetch(aValue, count, value)) return;
    const void* zero = std::memchr(value.Data(), 0, value.Size());
    // Without a NUL in the bytes looked at, the start of the image is unknown and the cover is
    // dropped.
    if (!zero) return;
    // For the name "cover.jpg" the NUL is at index 9, so the image starts 10 bytes into the value.
    uint32 skip = static_cast<uint32>(static_cast<const uint8*>(zero) - value.Data()) + 1;
    qvByteCursor image;
    // The NUL was found within aSize bytes, so skip is at most aSize and the subtraction cannot
    // wrap. Four bytes are enough to tell the image format, and an image of another kind is not
    // listed.
    if (aSize - skip < 4 || !aCache.Fetch(aValue + skip, 4, image)) return;
    const uint8* b = image.Data();
    const char* mime = nullptr;
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) mime = "image/jpeg";
    if (b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') mime = "image/png";
    if (!mime) return;
    qvMediaPicture picture;
    picture.mType = aType;
    picture.mMimeType = mime;
    // Positions in the cache are relative to its window; adding the window's start makes this an
    // absolute offset.
    picture.mOffset = aCache.Window().Start() + aValue + skip;
    picture.mSize = aSize - skip;
    if (aTags.mPictures.size() < qvMediaInfo::kMaxPictures) aTags.mPictures.push_back(picture);
    // The first usable front cover becomes the record's picture and later ones do not replace it.
    // This happens even when the picture list is already full.
    if (aType != 3 || aTags.mfHasPicture) return;
    aTags.mfHasPicture = true;
    aTags.mPictureMimeType = mime;
    aTags.mPictureOffset = picture.mOffset;
    aTags.mPictureSize = picture.mSize;
}

}  // namespace

bool qvApeTag_FindFooter(qvBlockCache& aCache, qvuint64 aEnd, qvApeTagFooter& aFooter) {
    if (ReadFooterAt(aCache, aEnd, aFooter)) return true;
    qvByteCursor id3v1;
    if (aEnd < kID3v1Size + kFooterSize || !aCache.FetchBefore(aEnd, kID3v1Size, id3v1) ||
        !id3v1.Peek("TAG", 3))
        return false;
    // The ID3v1 block takes the last 128 bytes, so the footer is looked for once more, ending
    // where that block starts.
    return ReadFooterAt(aCache, aEnd - kID3v1Size, aFooter);
}

void qvApeTag_ReadItems(qvBlockCache& aCache, const qvApeTagFooter& aFooter, qvID3Tags& aTags) {
    qvuint64 position = aFooter.mItems;
    const qvuint64 end = aFooter.mItemsEnd;
    // An APEv2 tag may begin with a header, a copy of the footer.
    qvByteCursor header;
    // Only the signature is compared; the 32-byte header is then stepped over so that the walk
    // begins at the first item.
    if (end - position >= kFooterSize && aCache.Fetch(position, 8, header) &&
        header.Peek("APETAGEX", 8))
        position += kFooterSize;
    uint32 count = aFooter.mItemCount < kMaxItems ? aFooter.mItemCount : kMaxItems;
    for (uint32 item = 0; item < count; ++item) {
        // The smallest item accepted has its 8-byte header, one key character and the NUL. Testing
        // position against end first keeps the subtraction from wrapping.
        if (position > end || end - position < kItemHeaderSize + 2) return;
        qvuint64 room = end - position;
        // At most 264 bytes are requested: the item header, the longest key and its NUL. Near the
        // end of the tag the request shrinks to what is left, so the footer is never taken for
        // part of a key.
        uint32 want = static_cast<uint32>(room < kItemHeaderSize + kMaxKeyLength + 1
                                              ? room
                                              : kItemHeaderSize + kMaxKeyLength + 1);
        qvByteCursor cursor;
        uint32 size = 0, flags = 0;
        if (!aCache.Fetch(position, want, cursor) || !cursor.LE32(size) || !cursor.LE32(flags))
            return;
        const void* zero = std::memchr(cursor.Here(), 0, cursor.Remaining());
        if (!zero) {
            QV_LOG_WARNING("APE: item key at %llu has no end\n",
                           static_cast<unsigned long long>(cursor.FileOffset()));
            return;
        }
        size_t keyLength = static_cast<const uint8*>(zero) - cursor.Here();
        // At most 256 bytes follow the item header in the cursor, and the NUL is one of them, so
        // keyLength is at most 255 and the terminator always fits.
        char key[kMaxKeyLength + 1];
        std::memcpy(key, cursor.Here(), keyLength);
        key[keyLength] = 0;
        qvuint64 value = position + kItemHeaderSize + keyLength + 1;
        // The key's NUL lies inside the tag, so value cannot exceed end. Comparing size with the
        // room left avoids adding an unchecked size to an offset.
        if (size > end - value) {
            QV_LOG_WARNING("APE: item at %llu runs past its tag\n",
                           static_cast<unsigned long long>(aCache.Window().Start() + position));
            return;
        }
        // Version 1 items are all taken as text, whatever their flags hold. In version 2, types
        // other than text and binary are skipped, but the walk still moves past them.
        uint32 type = aFooter.mVersion == kVersion1 ? kItemTypeText : (flags & kItemTypeMask);
        if (type == kItemTypeText)
            ApplyText(key, ReadTextValue(aCache, value, size), aTags);
        else if (type == kItemTypeBinary)
            for (const CoverItem& cover : sCoverItems) {
                if (KeyIs(key, cover.mKey)) ReadCover(aCache, value, size, cover.mType, aTags);
            }
        // An item at 100 with the key "Title" and a 5-byte value has its value at 100 + 8 + 5 + 1
        // = 114, and the next item starts at 119.
        position = value + size;
    }
}

// The result tells whether a footer was found, not whether any item was usable; a tag whose first
// item is damaged still returns true with aTags unchanged.
bool qvApeTag_Read(qvBlockCache& aCache, qvuint64 aEnd, qvID3Tags& aTags) {
    qvApeTagFooter footer;
    if (!qvApeTag_FindFooter(aCache, aEnd, footer)) return false;
    qvApeTag_ReadItems(aCache, footer, aTags);
    return true;
}
