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
// An EIT's section_number, counted from the table_id.
constexpr uint32 kEITSectionNumberAt = 6;

// section_length (12 bits after the table_id) and the 3 bytes before it;
// at least 3 bytes must be there.
uint32 SectionLength(const qvByteCursor& aAt) {
    const uint8* p = aAt.Here();
    return (static_cast<uint32>(p[1] & 0x0F) << 8 | p[2]) + 3;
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

void qvDVBSI::OnPacket(uint16 aPID, bool afStart, qvByteCursor aPayload) {
    if (!aPayload.Here() || mSections >= kMaxSections) return;
    if (aPID == kPID_SDT) Gather(mSDT, aPID, afStart, aPayload);
    if (aPID == kPID_EIT) Gather(mEIT, aPID, afStart, aPayload);
    if (aPID == kPID_PSIP) Gather(mPSIP, aPID, afStart, aPayload);
}

// The next aCount bytes of aPayload (no more than there are) at the end of
// the section being gathered.
void qvDVBSI::Append(Assembly& aAssembly, const qvByteCursor& aPayload, size_t aCount) {
    const size_t take = std::min(aCount, aPayload.Remaining());
    aAssembly.mBytes.insert(aAssembly.mBytes.end(), aPayload.Here(), aPayload.Here() + take);
}

// ISO/IEC 13818-1 2.4.4.2: a packet that starts a section carries a
// pointer_field, the bytes that end the previous one; sections then follow
// until stuffing (0xFF) where a table_id would stand.
void qvDVBSI::Gather(Assembly& aAssembly, uint16 aPID, bool afStart, qvByteCursor aPayload) {
    const uint32 limit = aPID == kPID_EIT ? kMaxEITSection : kMaxSDTSection;
    if (afStart) {
        uint8 pointer = 0;
        if (!aPayload.U8(pointer)) return;
        if (aAssembly.mWanted != 0 && pointer <= aPayload.Remaining()) {
            Append(aAssembly, aPayload,
                   std::min<size_t>(pointer, aAssembly.mWanted - aAssembly.mBytes.size()));
            if (aAssembly.mBytes.size() == aAssembly.mWanted)
                OnSection(aPID, qvByteCursor(aAssembly.mBytes.data(), aAssembly.mWanted));
        }
        aAssembly.mWanted = 0;
        aAssembly.mBytes.clear();
        if (!aPayload.Skip(pointer)) return;
        while (aPayload.Remaining() >= 3 && *aPayload.Here() != 0xFF && mSections < kMaxSections) {
            const uint32 length = SectionLength(aPayload);
            if (length > limit) return;
            qvByteCursor section;
            if (!aPayload.Sub(length, section)) {
                aAssembly.mWanted = length;
                Append(aAssembly, aPayload, aPayload.Remaining());
                return;
            }
            OnSection(aPID, section);
        }
        return;
    }
    if (aAssembly.mWanted == 0) return;
    Append(aAssembly, aPayload, aAssembly.mWanted - aAssembly.mBytes.size());
    if (aAssembly.mBytes.size() < aAssembly.mWanted) return;
    OnSection(aPID, qvByteCursor(aAssembly.mBytes.data(), aAssembly.mWanted));
    aAssembly.mWanted = 0;
    aAssembly.mBytes.clear();
}

void qvDVBSI::OnSection(uint16 aPID, qvByteCursor aSection) {
    ++mSections;
    uint8 table = 0;
    if (!qvByteCursor(aSection).U8(table)) return;
    if (aPID == kPID_SDT && table == kTable_SDTActual) OnSDT(aSection);
    if (aPID == kPID_EIT && table == kTable_EITActualPresentFollowing) OnEIT(aSection);
    if (aPID == kPID_PSIP && (table == kTable_TVCT || table == kTable_CVCT)) OnVCT(aSection);
}

// The first channel's short_name (UTF-16, padded with NULs).
void qvDVBSI::OnVCT(qvByteCursor aSection) {
    uint8 channels = 0;
    if (!mChannelName.IsEmpty() || aSection.Size() < kVCTHeader + kVCTChannel + kCRCSize ||
        !aSection.Skip(kVCTHeader - 1) || !aSection.U8(channels) || channels == 0)
        return;
    qvCString text;
    uint16 unit = 0;
    for (uint32 i = 0; i < kShortNameUnits && aSection.BE16(unit); ++i) {
        if (unit == 0) break;
        if (unit < 0x20 || (unit >= 0xD800 && unit <= 0xDFFF)) continue;
        text.AppendCodePoint(unit);
    }
    text.TrimLeftRight();
    mChannelName = text;
}

// The first service that names itself (a recording holds one program).
void qvDVBSI::OnSDT(qvByteCursor aSection) {
    qvByteCursor services;
    if (!mServiceName.IsEmpty() || aSection.Size() < kSDTHeader + kCRCSize ||
        !aSection.Skip(kSDTHeader) || !aSection.Sub(aSection.Remaining() - kCRCSize, services))
        return;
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
void qvDVBSI::OnEIT(qvByteCursor aSection) {
    qvByteCursor events;
    uint8 sectionNumber = 0;
    if (!mEventTitle.IsEmpty() || aSection.Size() < kEITHeader + kCRCSize ||
        !aSection.Skip(kEITSectionNumberAt) || !aSection.U8(sectionNumber) || sectionNumber != 0 ||
        !aSection.SeekTo(kEITHeader) || !aSection.Sub(aSection.Remaining() - kCRCSize, events))
        return;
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
