#include "mpeg/ts/qvDVBSI.h"

#include <algorithm>

#include "frame/qvByteCursor.h"
#include "frame/qvInfoKeys.h"
#include "mpeg/ts/qvDVBText.h"

namespace {

// ETSI EN 300 468 5.1.3: PIDs and table_ids of the tables read here.
constexpr uint16 kPID_SDT = 0x11;
constexpr uint16 kPID_EIT = 0x12;
constexpr uint8 kTable_SDTActual = 0x42;
constexpr uint8 kTable_EITActualPresentFollowing = 0x4E;
// ATSC A/65 6.3: the PSIP base PID, the terrestrial and cable VCTs, a
// channel's fixed fields (its short_name, seven UTF-16 units, first) and
// the bytes before the channel loop.
constexpr uint16 kPID_PSIP = 0x1FFB;
constexpr uint8 kTable_TVCT = 0xC8;
constexpr uint8 kTable_CVCT = 0xC9;
constexpr uint32 kVCTHeader = 10;
constexpr uint32 kVCTChannel = 32;
constexpr uint32 kShortNameUnits = 7;
// Descriptor tags (6.1).
constexpr uint8 kDescriptor_Service = 0x48;
constexpr uint8 kDescriptor_ShortEvent = 0x4D;
// Section sizes: 1024 bytes for the SDT, 4096 for the EIT (5.1.2); sections
// decoded per file, and descriptors walked per section.
constexpr uint32 kMaxSDTSection = 1024;
constexpr uint32 kMaxEITSection = 4096;
constexpr uint32 kMaxSections = 64;
constexpr uint32 kMaxDescriptors = 256;
// Bytes before the service loop of an SDT (5.2.3) and the event loop of an
// EIT (5.2.4), counted from the table_id; the CRC_32 that ends each.
constexpr uint32 kSDTHeader = 11;
constexpr uint32 kEITHeader = 14;
constexpr uint32 kCRCSize = 4;

uint32 SectionLength(const uint8* aSection) {
    return (static_cast<uint32>(aSection[1] & 0x0F) << 8 | aSection[2]) + 3;
}

// The descriptors of a loop; aOnDescriptor takes tag and body.
template <typename OnDescriptor>
void WalkDescriptors(qvByteCursor aLoop, OnDescriptor aOnDescriptor) {
    for (uint32 n = 0; n < kMaxDescriptors && !aLoop.AtEnd(); ++n) {
        uint8 tag = 0, length = 0;
        qvByteCursor body;
        if (!aLoop.U8(tag) || !aLoop.U8(length) || !aLoop.Sub(length, body)) return;
        aOnDescriptor(tag, body);
    }
}

// A text preceded by its 8-bit length.
bool ReadText(qvByteCursor& aCursor, qvCString& aText) {
    uint8 length = 0;
    qvByteCursor text;
    if (!aCursor.U8(length) || !aCursor.Sub(length, text)) return false;
    aText = qvDVBText_ToUTF8(text.Data(), static_cast<uint32>(text.Size()));
    return true;
}

}  // namespace

void qvDVBSI::OnPacket(uint16 aPID, bool afStart, const uint8* aPayload, uint32 aSize) {
    if (!aPayload || mSections >= kMaxSections) return;
    if (aPID == kPID_SDT) Gather(mSDT, aPID, afStart, aPayload, aSize);
    if (aPID == kPID_EIT) Gather(mEIT, aPID, afStart, aPayload, aSize);
    if (aPID == kPID_PSIP) Gather(mPSIP, aPID, afStart, aPayload, aSize);
}

// ISO/IEC 13818-1 2.4.4.2: a packet that starts a section carries a
// pointer_field, the bytes that end the previous one; sections then follow
// until stuffing (0xFF) where a table_id would stand.
void qvDVBSI::Gather(Assembly& aAssembly, uint16 aPID, bool afStart, const uint8* aPayload,
                     uint32 aSize) {
    const uint32 limit = aPID == kPID_EIT ? kMaxEITSection : kMaxSDTSection;
    uint32 at = 0;
    if (afStart) {
        if (aSize == 0) return;
        uint32 pointer = aPayload[0];
        at = 1;
        if (aAssembly.mWanted != 0 && pointer <= aSize - at) {
            uint32 take =
                std::min(pointer, aAssembly.mWanted - static_cast<uint32>(aAssembly.mBytes.size()));
            aAssembly.mBytes.insert(aAssembly.mBytes.end(), aPayload + at, aPayload + at + take);
            if (aAssembly.mBytes.size() == aAssembly.mWanted)
                OnSection(aPID, aAssembly.mBytes.data(), aAssembly.mWanted);
        }
        aAssembly.mWanted = 0;
        aAssembly.mBytes.clear();
        if (pointer > aSize - at) return;
        at += pointer;
        while (at + 3 <= aSize && aPayload[at] != 0xFF && mSections < kMaxSections) {
            uint32 length = SectionLength(aPayload + at);
            if (length > limit) return;
            if (length > aSize - at) {
                aAssembly.mWanted = length;
                aAssembly.mBytes.assign(aPayload + at, aPayload + aSize);
                return;
            }
            OnSection(aPID, aPayload + at, length);
            at += length;
        }
        return;
    }
    if (aAssembly.mWanted == 0) return;
    uint32 take = std::min(aSize, aAssembly.mWanted - static_cast<uint32>(aAssembly.mBytes.size()));
    aAssembly.mBytes.insert(aAssembly.mBytes.end(), aPayload, aPayload + take);
    if (aAssembly.mBytes.size() < aAssembly.mWanted) return;
    OnSection(aPID, aAssembly.mBytes.data(), aAssembly.mWanted);
    aAssembly.mWanted = 0;
    aAssembly.mBytes.clear();
}

void qvDVBSI::OnSection(uint16 aPID, const uint8* aSection, uint32 aSize) {
    ++mSections;
    if (aPID == kPID_SDT && aSection[0] == kTable_SDTActual) OnSDT(aSection, aSize);
    if (aPID == kPID_EIT && aSection[0] == kTable_EITActualPresentFollowing) OnEIT(aSection, aSize);
    if (aPID == kPID_PSIP && (aSection[0] == kTable_TVCT || aSection[0] == kTable_CVCT))
        OnVCT(aSection, aSize);
}

// The first channel's short_name (UTF-16, padded with NULs).
void qvDVBSI::OnVCT(const uint8* aSection, uint32 aSize) {
    if (!mChannelName.IsEmpty() || aSize < kVCTHeader + kVCTChannel + kCRCSize || aSection[9] == 0)
        return;
    const uint8* name = aSection + kVCTHeader;
    qvCString text;
    for (uint32 i = 0; i < kShortNameUnits; ++i) {
        uint32 unit = static_cast<uint32>(name[2 * i]) << 8 | name[2 * i + 1];
        if (unit == 0) break;
        if (unit < 0x20 || (unit >= 0xD800 && unit <= 0xDFFF)) continue;
        text.AppendCodePoint(unit);
    }
    text.TrimLeftRight();
    mChannelName = text;
}

// The first service that names itself (a recording holds one program).
void qvDVBSI::OnSDT(const uint8* aSection, uint32 aSize) {
    if (!mServiceName.IsEmpty() || aSize < kSDTHeader + kCRCSize) return;
    qvByteCursor services(aSection + kSDTHeader, aSize - kSDTHeader - kCRCSize);
    while (mServiceName.IsEmpty() && !services.AtEnd()) {
        uint16 serviceId = 0, loop = 0;
        uint8 flags = 0;
        qvByteCursor descriptors;
        if (!services.BE16(serviceId) || !services.U8(flags) || !services.BE16(loop) ||
            !services.Sub(loop & 0x0FFF, descriptors))
            return;
        WalkDescriptors(descriptors, [this](uint8 aTag, qvByteCursor aBody) {
            qvCString provider, name;
            uint8 type = 0;
            if (aTag != kDescriptor_Service || !aBody.U8(type) || !ReadText(aBody, provider) ||
                !ReadText(aBody, name) || !mServiceName.IsEmpty())
                return;
            mServiceName = name;
        });
    }
}

// The present event: section 0 of the present/following table (5.2.4).
void qvDVBSI::OnEIT(const uint8* aSection, uint32 aSize) {
    if (!mEventTitle.IsEmpty() || aSize < kEITHeader + kCRCSize || aSection[6] != 0) return;
    qvByteCursor events(aSection + kEITHeader, aSize - kEITHeader - kCRCSize);
    uint16 eventId = 0, loop = 0;
    qvByteCursor descriptors;
    // event_id, start_time (40 bits), duration (24), then the loop length.
    if (!events.BE16(eventId) || !events.Skip(8) || !events.BE16(loop) ||
        !events.Sub(loop & 0x0FFF, descriptors))
        return;
    WalkDescriptors(descriptors, [this](uint8 aTag, qvByteCursor aBody) {
        qvCString title, text;
        if (aTag != kDescriptor_ShortEvent || !mEventTitle.IsEmpty() || !aBody.Skip(3) ||
            !ReadText(aBody, title) || !ReadText(aBody, text))
            return;
        mEventTitle = title;
        mEventText = text;
    });
}

void qvDVBSI::WriteRecord(qvMediaInfo* aInfo) const {
    if (!mServiceName.IsEmpty()) {
        aInfo->Set(kqvInfo_ServiceName, mServiceName);
    } else if (!mChannelName.IsEmpty()) {
        aInfo->Set(kqvInfo_ServiceName, mChannelName);
    }
    if (!mEventTitle.IsEmpty()) {
        aInfo->Set(kqvInfo_EventTitle, mEventTitle);
        if (aInfo->mTitle.IsEmpty()) aInfo->mTitle = mEventTitle;
    }
    if (!mEventText.IsEmpty()) aInfo->Set(kqvInfo_EventDescription, mEventText);
}
