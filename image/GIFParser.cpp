#include "image/GIFParser.h"

#include <cstring>
#include <new>

#include "frame/qvInfoKeys.h"
#include "platform/util/qvBitString.h"

namespace {

// Signature and version (6 bytes), then the logical screen descriptor (7).
constexpr uint32 kHeaderSize = 13;
constexpr uint32 kMaxProfileWidth = 1600;
constexpr uint32 kMaxProfileHeight = 1200;

}  // namespace

GIFParser::GIFParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_GIF, aProperties, false) {}

qvMediaInfo* GIFParser::Parse(qvMediaParserStream& aStream) {
    uint8 header[kHeaderSize];
    if (!aStream.Read(sizeof header, header)) return nullptr;
    if (std::memcmp(header, "GIF87a", 6) != 0 && std::memcmp(header, "GIF89a", 6) != 0)
        return nullptr;
    qvMediaInfo* info = new (std::nothrow) qvMediaInfo();
    if (!info) return nullptr;
    const uint8* screen = header + 6;
    info->Set(kqvInfo_Width, static_cast<uint32>(qvBitString::LoadLE16(screen)));
    info->Set(kqvInfo_Height, static_cast<uint32>(qvBitString::LoadLE16(screen + 2)));
    info->Set(kqvInfo_ColorDepth, static_cast<uint32>(((screen[4] & 0x70) >> 4) + 1));
    info->Set(kqvInfo_MimeType, "image/gif");
    AdjustDLNAInfo(info);
    return info;
}

bool GIFParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    if (!aInfo || aInfo->GetCString(kqvInfo_MimeType, "") != "image/gif") return false;
    aInfo->Set(kqvInfo_ClassName, kqvClassName_ImageItem);
    if (aInfo->GetUInt32(kqvInfo_Width, 0) > kMaxProfileWidth ||
        aInfo->GetUInt32(kqvInfo_Height, 0) > kMaxProfileHeight)
        return true;
    aInfo->Set(kqvInfo_DLNA, kqvDLNA_ProfilePrefix "GIF_LRG");
    return true;
}

qvCString GIFParser::GetDLNAInfo() {
    return qvCString("image/gif:" kqvDLNA_ProfilePrefix "GIF_LRG");
}
