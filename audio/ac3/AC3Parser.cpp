/*
 * Finds the first AC-3 or E-AC-3 sync frame in a file's opening bytes and turns its header into a
 * media record. Read and Probe both hand their buffer to Scan, which alternates NextFrame and
 * ParseElement until a header decodes or the data runs out. mBegin, mBeginSize and mOffset hold
 * the scan's place; mOffset stays at or below mBeginSize, which keeps the unsigned differences
 * from wrapping.
 */
#include "audio/ac3/AC3Parser.h"

#include <memory>
#include <new>

#include "audio/ac3/AC3Header.h"
#include "frame/qvInfoKeys.h"
#include "platform/log/qvLog.h"

namespace {
constexpr uint32 kHeadSize = 0x10000;
// The sync word and the header bytes after it: 2 + 5.
constexpr uint32 kMinHeadSize = 7;
constexpr uint32 kSyncSize = 2;
}  // namespace

AC3Parser::AC3Parser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_AC3, aProperties, false) {}

qvMediaInfo* AC3Parser::Parse(qvMediaParserStream& aStream) {
    QV_LOG_DEBUG("AC3Parser: starting...\n");
    // Read leaves the class and the profile out; nothing after Parse would
    // add them, and without them the file is listed as no audio item.
    qvMediaInfo* info = ParseFromStream(aStream, kHeadSize, 0);
    // The result is ignored: a record with another MIME type is still returned, without class or
    // profile.
    if (info) AdjustDLNAInfo(info);
    return info;
}

bool AC3Parser::NextFrame() {
    while (mBeginSize - mOffset >= kSyncSize && !(mBegin[mOffset] == (kAC3SyncWord >> 8) &&
                                                  mBegin[mOffset + 1] == (kAC3SyncWord & 0xFF)))
        ++mOffset;
    if (mBeginSize - mOffset < kSyncSize) return false;
    mOffset += kSyncSize;
    return true;
}

AC3Parser::Element AC3Parser::ParseElement(qvMediaInfo* anInfo) {
    // A header cut by the end of the buffer ends the scan.
    if (mBeginSize - mOffset < kAC3FrameHeaderSize) return kElement_End;
    uint16 size = ParseAC3PacketHeader(mBegin + mOffset, anInfo);
    // The two bytes were no real sync word; mOffset already lies behind them, so the search goes
    // on from there.
    if (size == 0) return kElement_None;
    // The size counts the sync word NextFrame has passed: from mOffset 2, a 1536-byte frame leads
    // to 1536, the start of the next one. A frame reaching past the buffer stops at its end.
    mOffset = size - kSyncSize > mBeginSize - mOffset ? mBeginSize : mOffset + size - kSyncSize;
    return kElement_Frame;
}

bool AC3Parser::Scan(const uint8* aBegin, uint32 aBeginSize, qvMediaInfo* anInfo) {
    mBegin = aBegin;
    mBeginSize = aBeginSize;
    mOffset = 0;
    while (NextFrame()) {
        Element element = ParseElement(anInfo);
        if (element == kElement_Frame) return true;
        if (element == kElement_End) break;
    }
    return false;
}

qvMediaInfo* AC3Parser::Read(const uint8* aBegin, uint32 aBeginSize, const uint8* anEnd,
                             uint32 anEndSize, qvuint64 aMediaSize) {
    (void)anEnd;
    (void)anEndSize;
    (void)aMediaSize;
    if (!aBegin || aBeginSize < kMinHeadSize) return nullptr;
    std::unique_ptr<qvMediaInfo> info(new (std::nothrow) qvMediaInfo());
    if (!info) return nullptr;
    bool found = Scan(aBegin, aBeginSize, info.get());
    // The buffer belongs to the caller, so no pointer to it is kept.
    mBegin = nullptr;
    return found ? info.release() : nullptr;
}

bool AC3Parser::AdjustDLNAInfo(qvMediaInfo* anInfo) {
    if (!anInfo || anInfo->GetCString(kqvInfo_MimeType) != kAC3MimeType) return false;
    anInfo->Set(kqvInfo_ClassName, kqvClassName_AudioItem);
    anInfo->Set(kqvInfo_DLNA, kqvDLNA_ProfilePrefix "AC3");
    return true;
}

qvCString AC3Parser::GetDLNAInfo() {
    return "audio/vnd.dolby.dd-raw:DLNA.ORG_PN=AC3";
}

qvProbeScore AC3Parser::Probe(qvByteCursor aHead, qvuint64 aMediaSize) {
    if (aMediaSize == 0) return kqvProbe_Maybe;
    // The parser scans the first kHeadSize bytes: a head that holds them (or
    // the whole file) gets the scan's answer.
    const qvuint64 need = std::min<qvuint64>(aMediaSize, kHeadSize);
    if (aHead.Size() < need) return kqvProbe_Beyond;
    const uint32 size = static_cast<uint32>(need);
    if (size < kMinHeadSize) return kqvProbe_No;
    AC3Parser scanner(nullptr);
    return scanner.Scan(aHead.Data(), size, nullptr) ? kqvProbe_Maybe : kqvProbe_No;
}
