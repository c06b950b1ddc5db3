#include "containers/heif/HEIFParser.h"

#include <new>
#include <utility>
#include <vector>

#include "containers/isobmff/qvIsoBox.h"
#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "image/qvExif.h"
#include "image/qvImageRecord.h"
#include "platform/log/qvLog.h"

namespace {

constexpr char kMimeHEIC[] = "image/heic";
constexpr char kMimeAVIF[] = "image/avif";
constexpr char kMimeHEIF[] = "image/heif";

// Brands of HEIF files (ISO/IEC 23008-12, annex B; AV1 Image File Format, 8).
struct qvHEIFBrand {
    uint32 mBrand;
    const char* mMimeType;
};
constexpr qvHEIFBrand sBrands[] = {
    {qvIsoFourCC("heic"), kMimeHEIC}, {qvIsoFourCC("heix"), kMimeHEIC},
    {qvIsoFourCC("heim"), kMimeHEIC}, {qvIsoFourCC("heis"), kMimeHEIC},
    {qvIsoFourCC("avif"), kMimeAVIF}, {qvIsoFourCC("mif1"), kMimeHEIF},
    {qvIsoFourCC("msf1"), kMimeHEIF}, {qvIsoFourCC("mif2"), kMimeHEIF},
};

// Top-level boxes walked before "meta" (a file holds "ftyp" and "meta" first,
// perhaps a "free" box or two).
constexpr uint32 kMaxTopLevelBoxes = 16;
constexpr uint32 kMaxFileTypePayload = 4096;
// A "meta" box describes every item of the file; a grid picture of a phone
// camera holds a few dozen tiles, each with its location and properties.
constexpr qvuint64 kMaxMetaPayload = 1024 * 1024;
// Items read from "iloc", extents per item, properties in "ipco", and item
// associations in "ipma": caps well above any camera's file.
constexpr uint32 kMaxItems = 4096;
constexpr uint32 kMaxExtents = 64;
constexpr uint32 kMaxProperties = 1024;
// The EXIF item's size: its TIFF structure, a thumbnail inside it.
constexpr qvuint64 kMaxExifItemSize = 256 * 1024;

// What "meta" says of one item: its type and first extent.
struct qvHEIFItem {
    uint32 mId = 0;
    uint32 mType = 0;
    bool mfLocated = false;
    qvuint64 mOffset = 0;  // in the file
    qvuint64 mSize = 0;
};

struct qvHEIFFacts {
    const char* mMimeType = kMimeHEIF;
    bool mfSize = false;
    uint32 mWidth = 0;
    uint32 mHeight = 0;
    bool mfDepth = false;
    uint32 mDepth = 0;
    bool mfRotation = false;
    uint32 mRotation = 0;  // anticlockwise quarter turns, as "irot" gives them
    bool mfMirrored = false;
    qvExifFacts mExif;
    bool mfThumbnail = false;
    qvuint64 mThumbnailOffset = 0;
    uint32 mThumbnailSize = 0;
};

// Reads an item id of 16 or 32 bits.
bool ReadId(qvByteCursor& aCursor, bool af32, uint32& aId) {
    if (af32) return aCursor.BE32(aId);
    uint16 id = 0;
    if (!aCursor.BE16(id)) return false;
    aId = id;
    return true;
}

// A field of 0, 4 or 8 bytes (the sizes "iloc" declares).
bool ReadSized(qvByteCursor& aCursor, uint32 aSize, qvuint64& aValue) {
    aValue = 0;
    if (aSize == 0) return true;
    if (aSize != 4 && aSize != 8) return false;
    return aCursor.BEN(aSize, aValue);
}

const char* BrandMimeType(uint32 aBrand) {
    for (const qvHEIFBrand& brand : sBrands) {
        if (brand.mBrand == aBrand) return brand.mMimeType;
    }
    return nullptr;
}

// The MIME type of a HEIF brand among the file's brands (the major brand
// first), or NULL when none is one.
const char* FileMimeType(qvByteCursor aFileType) {
    uint32 major = 0;
    if (!aFileType.BE32(major) || !aFileType.Skip(4)) return nullptr;
    const char* found = BrandMimeType(major);
    uint32 brand = 0;
    while (aFileType.Remaining() >= 4 && aFileType.BE32(brand)) {
        const char* mime = BrandMimeType(brand);
        // A specific brand says more than the structural ones.
        if (mime && (!found || found == kMimeHEIF)) found = mime;
    }
    return found;
}

// The "meta" box's payload in memory, with the offset of its first byte in the
// parser's window (the file): items located in "idat" get offsets of the same
// kind as those "iloc" gives for the file.
class qvHEIFMeta {
  public:
    explicit qvHEIFMeta(qvByteCursor aPayload) : mPayload(aPayload) {}

    bool Parse(qvHEIFFacts& aFacts, qvHEIFItem& aExif, qvHEIFItem& aThumbnail);

  private:
    bool Child(const char (&aType)[5], qvByteCursor& aOut) const {
        return qvIsoFindChild(mChildren, qvIsoFourCC(aType), aOut);
    }
    bool ReadPrimary(uint32& aId) const;
    void ReadReferences(uint32 aPrimary, uint32& aExif, uint32& aThumbnail) const;
    uint32 ItemType(uint32 aId) const;
    uint32 FirstItemOfType(uint32 aType) const;
    void Locate(qvHEIFItem& aItem) const;
    void ReadProperties(uint32 aPrimary, qvHEIFFacts& aFacts) const;
    // Where the "idat" box's payload starts and its size, for items stored there.
    bool DataBoxStart(qvuint64& aOffset, qvuint64& aSize) const;

    qvByteCursor mPayload;
    qvByteCursor mChildren;
};

bool qvHEIFMeta::ReadPrimary(uint32& aId) const {
    qvByteCursor pitm;
    uint8 version = 0;
    uint32 flags = 0;
    return Child("pitm", pitm) && qvIsoFullBoxHeader(pitm, version, flags) &&
           ReadId(pitm, version != 0, aId);
}

// The first "cdsc" item (content description: the EXIF block) and the first
// "thmb" item that refer to the primary item.
void qvHEIFMeta::ReadReferences(uint32 aPrimary, uint32& aExif, uint32& aThumbnail) const {
    qvByteCursor iref;
    uint8 version = 0;
    uint32 flags = 0;
    if (!Child("iref", iref) || !qvIsoFullBoxHeader(iref, version, flags)) return;
    bool f32 = version != 0;
    qvIsoBoxHeader header;
    qvByteCursor reference;
    for (uint32 step = 0; step < kMaxItems && qvIsoNextBox(iref, header, reference); ++step) {
        bool fExif = header.mType == qvIsoFourCC("cdsc") && aExif == 0;
        bool fThumbnail = header.mType == qvIsoFourCC("thmb") && aThumbnail == 0;
        uint32 from = 0;
        uint16 count = 0;
        if ((!fExif && !fThumbnail) || !ReadId(reference, f32, from) || !reference.BE16(count))
            continue;
        bool fToPrimary = false;
        for (uint16 i = 0; i < count && !fToPrimary; ++i) {
            uint32 to = 0;
            if (!ReadId(reference, f32, to)) break;
            fToPrimary = to == aPrimary;
        }
        if (!fToPrimary) continue;
        // One look at the item's type per reference box, whatever it lists.
        if (fExif && ItemType(from) == qvIsoFourCC("Exif")) aExif = from;
        if (fThumbnail) aThumbnail = from;
    }
}

// Calls aVisit(id, type) for each item entry ("infe" version 2 or 3) until it
// returns true.
template <typename Visit>
bool VisitItems(qvByteCursor aInfo, Visit aVisit) {
    uint8 version = 0;
    uint32 flags = 0, count = 0;
    if (!qvIsoFullBoxHeader(aInfo, version, flags)) return false;
    if (version == 0) {
        uint16 count16 = 0;
        if (!aInfo.BE16(count16)) return false;
        count = count16;
    } else if (!aInfo.BE32(count)) {
        return false;
    }
    qvIsoBoxHeader header;
    qvByteCursor entry;
    for (uint32 i = 0; i < count && i < kMaxItems && qvIsoNextBox(aInfo, header, entry); ++i) {
        uint8 entryVersion = 0;
        uint32 entryFlags = 0, id = 0, type = 0;
        uint16 protection = 0;
        if (header.mType != qvIsoFourCC("infe") ||
            !qvIsoFullBoxHeader(entry, entryVersion, entryFlags) || entryVersion < 2 ||
            !ReadId(entry, entryVersion >= 3, id) || !entry.BE16(protection) || !entry.BE32(type))
            continue;
        if (aVisit(id, type)) return true;
    }
    return false;
}

uint32 qvHEIFMeta::ItemType(uint32 aId) const {
    qvByteCursor iinf;
    uint32 found = 0;
    if (Child("iinf", iinf)) {
        VisitItems(iinf, [&](uint32 aItem, uint32 aType) {
            if (aItem != aId) return false;
            found = aType;
            return true;
        });
    }
    return found;
}

uint32 qvHEIFMeta::FirstItemOfType(uint32 aType) const {
    qvByteCursor iinf;
    uint32 found = 0;
    if (Child("iinf", iinf)) {
        VisitItems(iinf, [&](uint32 aItem, uint32 aItemType) {
            if (aItemType != aType) return false;
            found = aItem;
            return true;
        });
    }
    return found;
}

bool qvHEIFMeta::DataBoxStart(qvuint64& aOffset, qvuint64& aSize) const {
    qvByteCursor idat;
    if (!Child("idat", idat)) return false;
    aOffset = idat.BaseOffset();
    aSize = idat.Size();
    return true;
}

// The item's data when "iloc" gives it one extent, in the file or in "idat"
// (ISO/IEC 14496-12, 8.11.3): a picture split over extents is not one run of
// bytes a reader can take whole.
void qvHEIFMeta::Locate(qvHEIFItem& aItem) const {
    qvByteCursor iloc;
    uint8 version = 0, sizes = 0, moreSizes = 0;
    uint32 flags = 0, count = 0;
    if (!Child("iloc", iloc) || !qvIsoFullBoxHeader(iloc, version, flags) || version > 2 ||
        !iloc.U8(sizes) || !iloc.U8(moreSizes))
        return;
    uint32 offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = moreSizes >> 4;
    uint32 indexSize = version >= 1 ? moreSizes & 15 : 0;
    if (version < 2) {
        uint16 count16 = 0;
        if (!iloc.BE16(count16)) return;
        count = count16;
    } else if (!iloc.BE32(count)) {
        return;
    }
    for (uint32 i = 0; i < count && i < kMaxItems; ++i) {
        uint32 id = 0;
        uint16 method = 0, reference = 0, extents = 0;
        qvuint64 base = 0;
        if (!ReadId(iloc, version == 2, id)) return;
        if (version >= 1 && !iloc.BE16(method)) return;
        if (!iloc.BE16(reference) || !ReadSized(iloc, baseSize, base) || !iloc.BE16(extents))
            return;
        if (extents > kMaxExtents) return;
        qvuint64 offset = 0, length = 0;
        for (uint16 e = 0; e < extents; ++e) {
            qvuint64 index = 0;
            if (!ReadSized(iloc, indexSize, index) || !ReadSized(iloc, offsetSize, offset) ||
                !ReadSized(iloc, lengthSize, length))
                return;
        }
        if (id != aItem.mId) continue;
        method &= 15;
        // One extent of a known length, in this file (data reference 0).
        if (extents != 1 || length == 0 || reference != 0 || method > 1) return;
        if (offset > kqvuint64_Max - base) return;
        offset += base;
        if (method == 1) {
            qvuint64 start = 0, size = 0;
            if (!DataBoxStart(start, size) || offset > size || length > size - offset) return;
            offset += start;
        }
        aItem.mfLocated = true;
        aItem.mOffset = offset;
        aItem.mSize = length;
        return;
    }
}

// One property of the primary item into the facts.
void ApplyProperty(uint32 aType, qvByteCursor aProperty, qvHEIFFacts& aFacts) {
    uint8 version = 0;
    uint32 flags = 0;
    if (aType == qvIsoFourCC("ispe")) {
        uint32 width = 0, height = 0;
        if (qvIsoFullBoxHeader(aProperty, version, flags) && aProperty.BE32(width) &&
            aProperty.BE32(height) && width != 0 && height != 0) {
            aFacts.mfSize = true;
            aFacts.mWidth = width;
            aFacts.mHeight = height;
        }
    } else if (aType == qvIsoFourCC("pixi")) {
        uint8 channels = 0, bits = 0;
        uint32 depth = 0;
        if (!qvIsoFullBoxHeader(aProperty, version, flags) || !aProperty.U8(channels)) return;
        for (uint8 c = 0; c < channels; ++c) {
            if (!aProperty.U8(bits)) return;
            depth += bits;
        }
        if (depth != 0) {
            aFacts.mfDepth = true;
            aFacts.mDepth = depth;
        }
    } else if (aType == qvIsoFourCC("irot")) {
        uint8 angle = 0;
        if (aProperty.U8(angle)) {
            aFacts.mfRotation = true;
            aFacts.mRotation = angle & 3u;
        }
    } else if (aType == qvIsoFourCC("imir")) {
        aFacts.mfMirrored = true;
    }
}

// The properties associated with the primary item: its first "ipma" entry's
// indexes into "ipco", counting from 1. The property boxes are listed once,
// so that each association costs one look-up.
void qvHEIFMeta::ReadProperties(uint32 aPrimary, qvHEIFFacts& aFacts) const {
    qvByteCursor iprp, ipco, ipma;
    if (!Child("iprp", iprp) || !qvIsoFindChild(iprp, qvIsoFourCC("ipco"), ipco) ||
        !qvIsoFindChild(iprp, qvIsoFourCC("ipma"), ipma))
        return;
    std::vector<std::pair<uint32, qvByteCursor>> properties;
    qvIsoBoxHeader header;
    qvByteCursor property;
    while (properties.size() < kMaxProperties && qvIsoNextBox(ipco, header, property))
        properties.emplace_back(header.mType, property);
    uint8 version = 0;
    uint32 flags = 0, count = 0;
    if (!qvIsoFullBoxHeader(ipma, version, flags) || !ipma.BE32(count)) return;
    for (uint32 i = 0; i < count && i < kMaxItems; ++i) {
        uint32 id = 0;
        uint8 associations = 0;
        if (!ReadId(ipma, version >= 1, id) || !ipma.U8(associations)) return;
        for (uint8 a = 0; a < associations; ++a) {
            uint32 index = 0;
            if (flags & 1) {
                uint16 index16 = 0;
                if (!ipma.BE16(index16)) return;
                index = index16 & 0x7FFF;
            } else {
                uint8 index8 = 0;
                if (!ipma.U8(index8)) return;
                index = index8 & 0x7F;
            }
            if (id == aPrimary && index != 0 && index <= properties.size())
                ApplyProperty(properties[index - 1].first, properties[index - 1].second, aFacts);
        }
        if (id == aPrimary) return;
    }
}

bool qvHEIFMeta::Parse(qvHEIFFacts& aFacts, qvHEIFItem& aExif, qvHEIFItem& aThumbnail) {
    uint8 version = 0;
    uint32 flags = 0;
    qvByteCursor hdlr;
    uint32 predefined = 0, handler = 0;
    if (!qvIsoFullBoxHeader(mPayload, version, flags)) return false;
    mChildren = qvByteCursor(mPayload.Here(), mPayload.Remaining(), mPayload.FileOffset());
    // Only a picture's "meta" box describes items as pictures.
    if (!Child("hdlr", hdlr) || !qvIsoFullBoxHeader(hdlr, version, flags) ||
        !hdlr.BE32(predefined) || !hdlr.BE32(handler) || handler != qvIsoFourCC("pict"))
        return false;
    uint32 primary = 0;
    if (!ReadPrimary(primary)) return false;
    uint32 type = ItemType(primary);
    if (type == qvIsoFourCC("hvc1")) aFacts.mMimeType = kMimeHEIC;
    if (type == qvIsoFourCC("av01")) aFacts.mMimeType = kMimeAVIF;
    ReadProperties(primary, aFacts);
    uint32 exif = 0, thumbnail = 0;
    ReadReferences(primary, exif, thumbnail);
    // Writers that leave out the reference still mean their one EXIF item.
    if (exif == 0) exif = FirstItemOfType(qvIsoFourCC("Exif"));
    aExif.mId = exif;
    if (exif != 0) Locate(aExif);
    // A JPEG thumbnail is a picture a client can show as it is; a coded
    // HEVC or AV1 one needs its decoder configuration, kept in "meta".
    if (thumbnail != 0 && ItemType(thumbnail) == qvIsoFourCC("jpeg")) {
        aThumbnail.mId = thumbnail;
        Locate(aThumbnail);
    }
    return true;
}

// The EXIF item: a 32-bit offset to the TIFF header (past "Exif\0\0" as
// writers put it), then the TIFF structure (ISO/IEC 23008-12, A.2.1).
void ReadExifItem(qvBlockCache& aCache, const qvHEIFItem& aItem, qvHEIFFacts& aFacts) {
    // The item must lie in the file: the thumbnail it locates is checked
    // only against the item.
    if (!aItem.mfLocated || aItem.mSize < 4 || aItem.mSize > kMaxExifItemSize ||
        !aCache.Reaches(aItem.mOffset, aItem.mSize))
        return;
    qvByteCursor head;
    uint32 skip = 0;
    if (!aCache.Fetch(aItem.mOffset, 4, head) || !head.BE32(skip)) return;
    if (skip > aItem.mSize - 4) return;
    qvuint64 start = aItem.mOffset + 4 + skip;
    if (!qvExif_Read(aCache, start, aItem.mSize - 4 - skip, aFacts.mExif, false))
        QV_LOG_WARNING("HEIFParser: damaged EXIF item at %llu skipped\n",
                       static_cast<unsigned long long>(aItem.mOffset));
}

// The top-level boxes up to "meta": the brands of "ftyp" decide, then the
// "meta" payload is read (from the cache when it fits in a block).
bool ReadMetaBox(qvBlockCache& aCache, const char*& aMimeType, std::vector<uint8>& aBytes,
                 qvuint64& aOffset) {
    qvuint64 offset = 0;
    bool fBrand = false;
    for (uint32 step = 0; step < kMaxTopLevelBoxes; ++step) {
        qvByteCursor cursor;
        qvIsoBoxHeader header;
        if (!aCache.FetchSome(offset, 32, cursor) || !qvIsoDecodeBoxHeader(cursor, header))
            return false;
        qvuint64 room = aCache.Window().Size() - offset;
        if (header.mfToEnd) header.mSize = room;
        if (header.mSize > room || header.mSize < header.mHeaderSize) return false;
        qvuint64 payload = header.mSize - header.mHeaderSize;
        qvuint64 start = offset + header.mHeaderSize;
        if (step == 0) {
            // A HEIF file opens with its file type box.
            qvByteCursor brands;
            if (header.mType != qvIsoFourCC("ftyp") || payload > kMaxFileTypePayload ||
                !aCache.Fetch(start, static_cast<uint32>(payload), brands))
                return false;
            aMimeType = FileMimeType(brands);
            fBrand = aMimeType != nullptr;
            if (!fBrand) return false;
        } else if (header.mType == qvIsoFourCC("meta")) {
            if (payload > kMaxMetaPayload || !aCache.Reaches(start, payload)) return false;
            aBytes.resize(static_cast<size_t>(payload));
            aOffset = start;
            qvByteCursor cached;
            if (payload <= aCache.BlockSize() &&
                aCache.Fetch(start, static_cast<uint32>(payload), cached))
                return cached.Bytes(aBytes.data(), aBytes.size());
            return aCache.Window().ReadAt(start, static_cast<uint32>(payload), aBytes.data());
        }
        offset = start + payload;
    }
    return false;
}

void WriteRecord(qvMediaInfo* aInfo, const qvHEIFFacts& aFacts) {
    if (aFacts.mfSize) {
        aInfo->Set(kqvInfo_Width, aFacts.mWidth);
        aInfo->Set(kqvInfo_Height, aFacts.mHeight);
    }
    if (aFacts.mfDepth) aInfo->Set(kqvInfo_ColorDepth, aFacts.mDepth);
    const qvExifFacts& exif = aFacts.mExif;
    if (exif.mfArtist) aInfo->Set(kqvInfo_Creator, exif.mArtist);
    if (exif.mfDate) aInfo->Set(kqvInfo_MediaReleasedDateTime, exif.mDate);
    if (exif.mfOrientation) aInfo->Set(kqvInfo_Orientation, exif.mOrientation);
    // The display transform is the item's own (ISO/IEC 23008-12, 6.5.10 and
    // 6.5.12): the EXIF orientation is kept as stored, and a mirrored picture
    // has no rotation that alone shows it right.
    if (!aFacts.mfMirrored) {
        uint32 clockwise = aFacts.mfRotation ? (4u - aFacts.mRotation) % 4u * 90u : 0u;
        aInfo->Set(kqvInfo_Rotation, clockwise);
    }
    if (aFacts.mfThumbnail) {
        aInfo->mPictureMimeType = "image/jpeg";
        aInfo->mPictureOffset = aFacts.mThumbnailOffset;
        aInfo->mPictureSize = aFacts.mThumbnailSize;
    } else if (exif.mfThumbnail) {
        aInfo->mPictureMimeType = exif.mThumbnailMimeType;
        aInfo->mPictureOffset = exif.mThumbnailOffset;
        aInfo->mPictureSize = exif.mThumbnailSize;
    }
    aInfo->Set(kqvInfo_MimeType, aFacts.mMimeType);
}

}  // namespace

HEIFParser::HEIFParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_HEIF, aProperties, true) {}

qvMediaInfo* HEIFParser::Parse(qvMediaParserStream& aStream) {
    // The picture starts at the stream's position (the start of the file).
    qvBlockCache cache(qvStreamWindow(aStream).ChildClamped(aStream.Tell(), kqvuint64_Max));
    const char* brandMime = nullptr;
    std::vector<uint8> meta;
    qvuint64 metaOffset = 0;
    if (!ReadMetaBox(cache, brandMime, meta, metaOffset)) return nullptr;
    qvHEIFFacts facts;
    facts.mMimeType = brandMime;
    qvHEIFItem exif, thumbnail;
    qvHEIFMeta box(qvByteCursor(meta.data(), meta.size(), metaOffset));
    if (!box.Parse(facts, exif, thumbnail)) return nullptr;
    ReadExifItem(cache, exif, facts);
    if (thumbnail.mfLocated && thumbnail.mSize <= 0xFFFFFFFFu &&
        cache.Reaches(thumbnail.mOffset, thumbnail.mSize)) {
        facts.mfThumbnail = true;
        facts.mThumbnailOffset = cache.Window().Start() + thumbnail.mOffset;
        facts.mThumbnailSize = static_cast<uint32>(thumbnail.mSize);
    }
    qvMediaInfo* info = new (std::nothrow) qvMediaInfo();
    if (!info) return nullptr;
    WriteRecord(info, facts);
    AdjustDLNAInfo(info);
    return info;
}

bool HEIFParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    return qvImage_ClaimRecord(aInfo, kMimeHEIC) || qvImage_ClaimRecord(aInfo, kMimeAVIF) ||
           qvImage_ClaimRecord(aInfo, kMimeHEIF);
}

qvCString HEIFParser::GetDLNAInfo() {
    return qvCString("image/heic:*,image/avif:*,image/heif:*");
}

// A file type box first, naming a HEIF brand: the parser refuses anything
// else.
qvProbeScore HEIFParser::Probe(qvByteCursor aHead, qvuint64) {
    qvIsoBoxHeader header;
    qvByteCursor head = aHead;
    if (!qvIsoDecodeBoxHeader(head, header) || header.mType != qvIsoFourCC("ftyp") ||
        header.mfToEnd)
        return kqvProbe_No;
    qvuint64 payload = header.mSize - header.mHeaderSize;
    if (payload > head.Remaining()) return kqvProbe_Maybe;
    qvByteCursor brands;
    if (!head.Sub(static_cast<size_t>(payload), brands)) return kqvProbe_No;
    return FileMimeType(brands) ? kqvProbe_Yes : kqvProbe_No;
}
