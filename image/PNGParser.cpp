#include "image/PNGParser.h"

#include <cstring>
#include <new>
#include <vector>

#include "frame/qvByteCursor.h"
#include "frame/qvInfoKeys.h"
#include "platform/util/qvBitString.h"
#include "platform/util/qvDateTime.h"
#include "platform/util/qvUTF.h"

namespace {

constexpr uint8 kPNGSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// IHDR and tEXt chunks longer than this are skipped unread.
constexpr uint32 kMaxReadChunk = 4096;
// A chunk length is at most 2^31 - 1 (ISO/IEC 15948, 5.3); anything larger is
// not a chunk header.
constexpr uint32 kMaxChunkLength = 0x7FFFFFFF;
constexpr uint32 kChunkHeaderSize = 8;
constexpr uint32 kChunkCRCSize = 4;

struct qvPNGColourType {
    uint8 mType;
    uint8 mSamples;  // "cd" is bit depth times this
};

// Grey and palette pictures count one sample, the others three, alpha or not.
constexpr qvPNGColourType sColourTypes[] = {{0, 1}, {2, 3}, {3, 1}, {4, 3}, {6, 3}};

struct qvPNGFacts {
    bool mfSize = false;
    uint32 mWidth = 0;
    uint32 mHeight = 0;
    bool mfDepth = false;
    uint32 mDepth = 0;
    bool mfTitle = false;
    qvCString mTitle;
    bool mfAuthor = false;
    qvCString mAuthor;
    bool mfDate = false;
    qvCString mDate;
};

bool ReadChunk(qvMediaParserStream& aStream, qvuint64 aOffset, uint32 aLength,
               std::vector<uint8>& aData) {
    aData.assign(aLength, 0);
    return aLength == 0 || aStream.ReadFrom(aOffset, aLength, aData.data());
}

void DecodeIHDR(const std::vector<uint8>& aData, qvPNGFacts& aFacts) {
    qvByteCursor cursor(aData.data(), aData.size());
    uint32 width = 0, height = 0;
    uint8 depth = 0, colourType = 0;
    if (!cursor.BE32(width) || !cursor.BE32(height) || !cursor.U8(depth) || !cursor.U8(colourType))
        return;
    aFacts.mfSize = true;
    aFacts.mWidth = width;
    aFacts.mHeight = height;
    for (const qvPNGColourType& row : sColourTypes) {
        if (row.mType == colourType) {
            aFacts.mfDepth = true;
            aFacts.mDepth = static_cast<uint32>(depth) * row.mSamples;
        }
    }
}

// Year, month, day and time of day, leaving out the fields that are 0.
bool FormatDate(const qvDateTime& aDate, qvCString& aOut) {
    if (aDate.GetYear() < 1) return false;
    aOut = qvCString::Format("%d;", aDate.GetYear());
    if (aDate.GetMonth() != 0) aOut.AppendFormat("%d", aDate.GetMonth());
    aOut += ";";
    if (aDate.GetDay() != 0) aOut.AppendFormat("%d", aDate.GetDay());
    aOut += ";";
    if (aDate.GetHour() != 0 || aDate.GetMinute() != 0 || aDate.GetSecond() != 0)
        aOut.AppendFormat("%d:%d:%d", aDate.GetHour(), aDate.GetMinute(), aDate.GetSecond());
    return true;
}

// tEXt: a Latin-1 keyword, a zero byte, then Latin-1 text. A chunk without the
// separator is all keyword.
void DecodeTEXt(const std::vector<uint8>& aData, qvPNGFacts& aFacts) {
    // An empty chunk has no buffer to search.
    if (aData.empty()) return;
    const char* bytes = reinterpret_cast<const char*>(aData.data());
    const void* zero = std::memchr(bytes, 0, aData.size());
    size_t keywordLength = zero ? static_cast<const char*>(zero) - bytes : aData.size();
    qvCString keyword(bytes, keywordLength);
    qvCString text;
    if (zero)
        text = qvUTF_ISO88591ToCString(bytes + keywordLength + 1, aData.size() - keywordLength - 1);

    if (keyword == "date:create" || keyword == "Creation Time") {
        qvDateTime date;
        bool ok =
            keyword == "date:create" ? date.ParseISO(text.CStr()) : date.ParseRFC1123(text.CStr());
        if (ok && FormatDate(date, aFacts.mDate)) aFacts.mfDate = true;
    } else if (keyword == "Title") {
        aFacts.mfTitle = true;
        aFacts.mTitle = text;
    } else if (keyword == "Author") {
        aFacts.mfAuthor = true;
        aFacts.mAuthor = text;
    }
}

void WalkChunks(qvMediaParserStream& aStream, qvuint64 aStart, qvPNGFacts& aFacts) {
    qvuint64 position = aStart;
    std::vector<uint8> data;
    for (;;) {
        uint8 header[kChunkHeaderSize];
        if (!aStream.ReadFrom(position, sizeof header, header)) return;
        uint32 length = qvBitString::LoadBE32(header);
        if (length > kMaxChunkLength) return;
        qvuint64 dataStart = position + sizeof header;
        bool fIHDR = std::memcmp(header + 4, "IHDR", 4) == 0;
        bool fTEXt = std::memcmp(header + 4, "tEXt", 4) == 0;
        if (length <= kMaxReadChunk && (fIHDR || fTEXt)) {
            if (!ReadChunk(aStream, dataStart, length, data)) return;
            if (fIHDR) DecodeIHDR(data, aFacts);
            if (fTEXt) DecodeTEXt(data, aFacts);
        }
        qvuint64 next = dataStart + length + kChunkCRCSize;
        if (!aStream.Seek(next, qvMediaParserStream::SeekFromStart)) return;
        position = next;
    }
}

void WriteRecord(qvMediaInfo* aInfo, const qvPNGFacts& aFacts) {
    if (aFacts.mfSize) {
        aInfo->Set(kqvInfo_Width, aFacts.mWidth);
        aInfo->Set(kqvInfo_Height, aFacts.mHeight);
    }
    if (aFacts.mfDepth) aInfo->Set(kqvInfo_ColorDepth, aFacts.mDepth);
    if (aFacts.mfTitle) aInfo->Set(kqvInfo_Title, aFacts.mTitle);
    if (aFacts.mfAuthor) aInfo->Set(kqvInfo_Creator, aFacts.mAuthor);
    if (aFacts.mfDate) aInfo->Set(kqvInfo_MediaReleasedDateTime, aFacts.mDate);
    aInfo->Set(kqvInfo_MimeType, "image/png");
}

}  // namespace

PNGParser::PNGParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_PNG, aProperties, false) {}

qvMediaInfo* PNGParser::Parse(qvMediaParserStream& aStream) {
    uint8 signature[sizeof kPNGSignature];
    if (!aStream.Read(sizeof signature, signature)) return nullptr;
    if (std::memcmp(signature, kPNGSignature, sizeof signature) != 0) return nullptr;
    qvPNGFacts facts;
    WalkChunks(aStream, aStream.Tell(), facts);
    qvMediaInfo* info = new (std::nothrow) qvMediaInfo();
    if (!info) return nullptr;
    WriteRecord(info, facts);
    AdjustDLNAInfo(info);
    return info;
}

bool PNGParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    if (!aInfo || aInfo->GetCString(kqvInfo_MimeType, "") != "image/png") return false;
    aInfo->Set(kqvInfo_ClassName, kqvClassName_ImageItem);
    aInfo->Set(kqvInfo_DLNA, kqvDLNA_ProfilePrefix "PNG_LRG");
    return true;
}

qvCString PNGParser::GetDLNAInfo() {
    return qvCString("image/png:" kqvDLNA_ProfilePrefix "PNG_LRG");
}
