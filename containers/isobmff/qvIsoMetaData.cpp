/*
 * Collects tags from a user data box into one list of entries. Two layouts feed it: item lists
 * inside "meta", where each item holds typed "data" boxes, and 3GPP asset boxes directly under the
 * user data. Text is converted as it is read, while item values also keep their first bytes, from
 * which ToInteger builds numbers. Both paths append to the caller's list and stop adding once it
 * holds kMaxEntries, counting entries already there.
 */
#include "containers/isobmff/qvIsoMetaData.h"

#include <cstring>

#include "containers/isobmff/qvIsoBox.h"
#include "platform/util/qvUTF.h"

namespace {

// Entries kept per file: a real item list has a few dozen.
constexpr size_t kMaxEntries = 256;

struct qvDataType {
    uint32 mCode;
    qvIsoMetaEntry::ValueType mType;
};

// Well-known types of the "data" box's type indicator.
constexpr qvDataType sDataTypes[] = {
    {0, qvIsoMetaEntry::TYPE_BINARY},        {1, qvIsoMetaEntry::TYPE_STRING_UTF_8},
    {2, qvIsoMetaEntry::TYPE_STRING_UTF_16}, {12, qvIsoMetaEntry::TYPE_GIF},
    {13, qvIsoMetaEntry::TYPE_JPEG},         {14, qvIsoMetaEntry::TYPE_PNG},
    {21, qvIsoMetaEntry::TYPE_INT_08_BE},    {27, qvIsoMetaEntry::TYPE_BMP},
};

// Direct children of the user data with other types, apart from "meta", are passed over.
constexpr uint32 k3gppAssets[] = {qvIsoFourCC("titl"), qvIsoFourCC("auth"), qvIsoFourCC("albm"),
                                  qvIsoFourCC("gnre"), qvIsoFourCC("perf"), qvIsoFourCC("dscp"),
                                  qvIsoFourCC("cprt")};

// The table has one row for integers, and the value's length picks the width: code 21 with 2 bytes
// gives TYPE_INT_16_BE, with 3 bytes TYPE_OTHER. Codes outside the table also give TYPE_OTHER.
qvIsoMetaEntry::ValueType TypeOf(uint32 aCode, size_t aSize) {
    for (const qvDataType& row : sDataTypes) {
        if (row.mCode != aCode) continue;
        if (row.mType != qvIsoMetaEntry::TYPE_INT_08_BE) return row.mType;
        if (aSize == 1) return qvIsoMetaEntry::TYPE_INT_08_BE;
        if (aSize == 2) return qvIsoMetaEntry::TYPE_INT_16_BE;
        if (aSize == 4) return qvIsoMetaEntry::TYPE_INT_32_BE;
        return qvIsoMetaEntry::TYPE_OTHER;
    }
    return qvIsoMetaEntry::TYPE_OTHER;
}

// Keeps only the start of a long value, so mByteCount can be less than mSize. The cursor is a
// copy, and the caller's does not move.
void KeepBytes(qvByteCursor aValue, qvIsoMetaEntry& aEntry) {
    size_t keep = aValue.Remaining() < qvIsoMetaEntry::kMaxBytes
                      ? aValue.Remaining()
                      : static_cast<size_t>(qvIsoMetaEntry::kMaxBytes);
    if (aValue.Bytes(aEntry.mBytes, keep)) aEntry.mByteCount = static_cast<uint32>(keep);
}

void AddItem(uint32 aType, qvByteCursor aItem, std::vector<qvIsoMetaEntry>& aOut) {
    qvIsoBoxHeader header;
    qvByteCursor data;
    // One item may hold several "data" boxes, and each becomes its own entry, so the limit is
    // tested every time round.
    while (aOut.size() < kMaxEntries && qvIsoNextBox(aItem, header, data)) {
        if (header.mType != qvIsoFourCC("data")) continue;
        uint32 typeIndicator = 0, locale = 0;
        // The locale is read only to get past it. A box too short for both words is skipped and
        // the walk goes on.
        if (!data.BE32(typeIndicator) || !data.BE32(locale)) continue;
        qvIsoMetaEntry entry;
        entry.mAtomType = aType;
        // The first byte of the indicator is a version (0).
        entry.mType = TypeOf(typeIndicator & 0x00FFFFFFu, data.Remaining());
        // Taken after both words, so the offset and size describe the value alone and a picture
        // can be found in the file by them.
        entry.mFileOffset = data.FileOffset();
        entry.mSize = static_cast<uint32>(data.Remaining());
        if (entry.mType == qvIsoMetaEntry::TYPE_STRING_UTF_8) {
            entry.mText = qvCString(reinterpret_cast<const char*>(data.Here()), data.Remaining());
        } else if (entry.mType == qvIsoMetaEntry::TYPE_STRING_UTF_16) {
            entry.mText = qvUTF_UTF16ToCString(reinterpret_cast<const char*>(data.Here()),
                                               data.Remaining(), true);
        }
        KeepBytes(data, entry);
        aOut.push_back(entry);
    }
}

// An item's own box type names the tag and becomes the entry's mAtomType.
void ParseItemList(qvByteCursor aIlst, std::vector<qvIsoMetaEntry>& aOut) {
    qvIsoBoxHeader header;
    qvByteCursor item;
    while (qvIsoNextBox(aIlst, header, item)) AddItem(header.mType, item, aOut);
}

// "meta" is a full box in ISO files and a plain container in QuickTime ones;
// the QuickTime form starts with a child's header, whose type is "hdlr".
void ParseMeta(qvByteCursor aMeta, std::vector<qvIsoMetaEntry>& aOut) {
    // A child's type stands 4 bytes in, after its size. In a full box the version and flags come
    // first and must be skipped, or the search would read them as a box size.
    if (aMeta.Remaining() >= 8 && std::memcmp(aMeta.Here() + 4, "hdlr", 4) != 0) {
        if (!aMeta.Skip(4)) return;
    }
    qvByteCursor ilst;
    if (qvIsoFindChild(aMeta, qvIsoFourCC("ilst"), ilst)) ParseItemList(ilst, aOut);
}

// A 3GPP asset: full box, pad bit and language, then text in UTF-8 or in
// UTF-16 with its byte-order mark.
void Add3gppAsset(uint32 aType, qvByteCursor aPayload, std::vector<qvIsoMetaEntry>& aOut) {
    uint8 version = 0;
    uint32 flags = 0;
    uint16 language = 0;
    if (aOut.size() >= kMaxEntries || !qvIsoFullBoxHeader(aPayload, version, flags) ||
        !aPayload.BE16(language))
        return;
    size_t length = aPayload.Remaining();
    const char* text = reinterpret_cast<const char*>(aPayload.Here());
    qvIsoMetaEntry entry;
    entry.mAtomType = aType;
    entry.mType = qvIsoMetaEntry::TYPE_STRING_UTF_8;
    // FE FF is the big-endian byte-order mark. Anything else is taken as UTF-8.
    if (length >= 2 && static_cast<uint8>(text[0]) == 0xFE && static_cast<uint8>(text[1]) == 0xFF) {
        entry.mText = qvUTF_UTF16BOMToCString(text, length);
    } else {
        size_t end = 0;
        while (end < length && text[end]) ++end;
        // The text ends at the first zero byte, or at the end of the box if there is none. mSize
        // still counts every byte after the language.
        entry.mText = qvCString(text, end);
    }
    entry.mSize = static_cast<uint32>(length);
    aOut.push_back(entry);
}

}  // namespace

// Reads the kept bytes as an unsigned big-endian number: 01 2C gives 300, and a single FF gives
// 255, not -1. Bytes after the eighth are ignored, and no bytes give 0.
qvuint64 qvIsoMetaEntry::ToInteger() const {
    qvuint64 value = 0;
    for (uint32 i = 0; i < mByteCount && i < 8; ++i) value = (value << 8) | mBytes[i];
    return value;
}

void qvIsoParseUserData(qvByteCursor aUdta, qvuint64 aFileOffset,
                        std::vector<qvIsoMetaEntry>& aOut) {
    // The payload's cursor carries its file offset from here on.
    qvByteCursor udta(aUdta.Data(), aUdta.Size(), aFileOffset);
    qvIsoBoxHeader header;
    qvByteCursor payload;
    // A malformed child ends the walk, but entries gathered before it stay in aOut.
    while (qvIsoNextBox(udta, header, payload)) {
        if (header.mType == qvIsoFourCC("meta")) {
            ParseMeta(payload, aOut);
            continue;
        }
        for (uint32 asset : k3gppAssets) {
            if (asset == header.mType) Add3gppAsset(header.mType, payload, aOut);
        }
    }
}
