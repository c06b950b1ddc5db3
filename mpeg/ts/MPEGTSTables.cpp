// The program association and program map tables (ISO/IEC 13818-1 2.4.4),
// their descriptors, and the elementary-stream parsers they call for.
// Each table is read from the one packet that starts it: a section, or a
// descriptor, that would reach past that packet's payload is refused.
#include <memory>
#include <new>

#include "audio/ac3/AC3EltStreamParser.h"
#include "frame/qvInfoKeys.h"
#include "frame/qvLanguage.h"
#include "mpeg/qvEltStreamTypes.h"
#include "mpeg/ts/MPEGTSParser2.h"
#include "mpeg/ts/qvTSEltStreamInfo.h"
#include "platform/log/qvLog.h"

namespace {

constexpr uint8 kTag_Registration = 0x05;
constexpr uint8 kTag_ISO639Language = 0x0A;
constexpr uint8 kTag_DVB_AC3 = 0x6A;
constexpr uint8 kTag_ATSC_AC3 = 0x81;
// ETSI EN 300 468 6.2.43 and 6.2.41.
constexpr uint8 kTag_DVB_Teletext = 0x56;
constexpr uint8 kTag_DVB_Subtitling = 0x59;
constexpr uint32 kTeletextEntrySize = 5;
constexpr uint32 kSubtitlingEntrySize = 8;
// Teletext types that are subtitle pages (EN 300 468 Table 94): 0x02
// subtitles, 0x05 subtitles for the hard of hearing.
constexpr uint8 kTeletextType_Subtitle = 0x02;
constexpr uint8 kTeletextType_SubtitleHearingImpaired = 0x05;

uint32 SectionLength(const uint8* aSection) {
    return static_cast<uint32>(aSection[2] << 8 | aSection[3]) & 0x3FF;
}

// True when the descriptors in [aFirst, aEnd) of aBytes each end inside it.
bool DescriptorsFit(const uint8* aBytes, uint32 aFirst, uint32 aEnd) {
    uint32 at = aFirst;
    while (at < aEnd) {
        if (aEnd - at < 2 || aEnd - at - 2 < aBytes[at + 1]) return false;
        at += 2u + aBytes[at + 1];
    }
    return true;
}

uint32 BE32(const uint8* aData) {
    return static_cast<uint32>(aData[0]) << 24 | static_cast<uint32>(aData[1]) << 16 |
           static_cast<uint32>(aData[2]) << 8 | aData[3];
}

}  // namespace

// On success aOffset is the index in mPayload of the byte before the
// section's table_id (the pointer field, or the last byte it skips), so the
// table_id is at aOffset + 1 and the section ends at aOffset + 4 +
// section_length, inside the payload.
bool MPEGTSParser2::GetPSI(qvMPEGStreamCache& aCache, uint32& aOffset, uint16 aPID,
                           uint8 aTableId) {
    if (!GetPacket(aCache, aPID)) return false;
    if (!mHeader.mPayloadUnitStartIndicator || !(mHeader.mAdaptationFieldControl & 1) ||
        mHeader.mTransportScramblingControl != 0)
        return false;
    aOffset = (mHeader.mAdaptationFieldControl & 2) ? mPayload[0] + 1u : 0u;
    if (aOffset >= kMPEGTS_PacketPayload) return false;
    // pointer_field: the bytes before the section begins (2.4.4.2).
    const uint32 pointer = mPayload[aOffset];
    if (kMPEGTS_PacketPayload - aOffset < 4 + pointer) return false;
    aOffset += pointer;
    const uint8* section = mPayload + aOffset;
    if (section[1] != aTableId || (section[2] & 0xFC) != 0xB0) return false;
    return aOffset + 4 + SectionLength(section) <= kMPEGTS_PacketPayload;
}

bool MPEGTSParser2::GetPAT(qvMPEGStreamCache& aCache) {
    uint32 offset = 0;
    if (!GetPSI(aCache, offset, kMPEGTS_PAT_PID, kMPEGTS_PAT_TableID)) {
        QV_LOG_ERROR("MPEGTSParser2: Can't read PSI while looking for PAT\n");
        return false;
    }
    const uint8* section = mPayload + offset;
    const uint32 length = SectionLength(section);
    uint32 programs = 0;
    mProgramCount = 0;
    // The entries end where the CRC begins.
    for (uint32 at = kMPEGTS_PAT_Header_Size; at + kMPEGTS_PAT_Prog_Size <= length;
         at += kMPEGTS_PAT_Prog_Size) {
        const uint8* entry = section + at;
        if ((entry[2] & 0xE0) != 0xE0) return false;
        if ((entry[0] << 8 | entry[1]) == 0) continue;  // the network PID
        const uint16 pid = static_cast<uint16>((entry[2] << 8 | entry[3]) & 0x1FFF);
        ++programs;
        if (pid != 0 && mProgramCount < kMPEGTS_MaxPrograms) mProgramPIDs[mProgramCount++] = pid;
    }
    if (programs == 0) {
        QV_LOG_ERROR("MPEGTSParser2: No program found in PAT\n");
        return false;
    }
    if (programs > 1)
        QV_LOG_INFO("MPEGTSParser2: Multiple Program Transport Stream: %u programs\n", programs);
    mPID = mProgramCount ? mProgramPIDs[0] : 0;
    return mPID != 0;
}

// A full multiplex (a DVB tuner's recording) lists several programs, some
// of them without streams (a data or radio service whose map is empty): the
// first program in PAT order whose map lists a stream is read, each map
// looked for from the packet after the PAT.
bool MPEGTSParser2::GetFirstProgramMap(qvMPEGStreamCache& aCache) {
    const qvuint64 resume = aCache.Tell();
    const qvuint64 lastPacket = mLastPacketOffset;
    for (uint32 i = 0; i < mProgramCount; ++i) {
        if (i != 0) {
            if (!aCache.Seek(resume)) return false;
            mLastPacketOffset = lastPacket;
        }
        mPID = mProgramPIDs[i];
        if (GetPMT(aCache) && StreamCount() != 0) {
            if (mProgramCount > 1) mPCRPID = mProgramPCRPID;
            if (mProgramCount > 1)
                QV_LOG_INFO("MPEGTSParser2: reading program %u of %u (PMT PID %u)\n", i + 1,
                            mProgramCount, mPID);
            return true;
        }
        QV_LOG_INFO("MPEGTSParser2: program with PMT PID %u has no stream, skipped\n", mPID);
        DeleteElementaryStreamParsers();
    }
    return false;
}

bool MPEGTSParser2::GetPMT(qvMPEGStreamCache& aCache) {
    QV_ASSERT(mPID != 0);
    uint32 offset = 0;
    if (!GetPSI(aCache, offset, mPID, kMPEGTS_PMT_TableID)) {
        QV_LOG_ERROR("MPEGTSParser2: Can't read PSI while looking for PMT\n");
        return false;
    }
    const uint8* section = mPayload + offset;
    const uint32 length = SectionLength(section);
    if (length < kMPEGTS_PMT_Header_Size) return false;
    mProgramPCRPID = static_cast<uint16>((section[9] << 8 | section[10]) & 0x1FFF);
    const uint32 programInfo = static_cast<uint32>(section[11] << 8 | section[12]) & 0x3FF;
    const uint32 streams = kMPEGTS_PMT_Header_Size + programInfo;
    if (streams > length || !DescriptorsFit(section, kMPEGTS_PMT_Header_Size, streams))
        return false;
    // First pass: every entry and its descriptors must end inside the section.
    for (uint32 at = streams; at < length;) {
        if (length - at < kMPEGTS_PMT_Stream_Size) return false;
        const uint32 esInfo = static_cast<uint32>(section[at + 3] << 8 | section[at + 4]) & 0xFFF;
        const uint32 end = at + kMPEGTS_PMT_Stream_Size + esInfo;
        if (end > length || !DescriptorsFit(section, at + kMPEGTS_PMT_Stream_Size, end))
            return false;
        at = end;
    }
    for (uint32 at = kMPEGTS_PMT_Header_Size; at < streams;)
        at += HandleDescriptor(section + at, -1);
    for (uint32 at = streams; at < length;) {
        const uint8* entry = section + at;
        const uint32 pid = static_cast<uint32>(entry[1] << 8 | entry[2]) & 0x1FFF;
        const uint32 esInfo = static_cast<uint32>(entry[3] << 8 | entry[4]) & 0xFFF;
        std::unique_ptr<qvTSEltStreamInfo> info(new (std::nothrow) qvTSEltStreamInfo(pid));
        if (!info) return false;
        qvElementaryStreamParser* parser = CreateEltStreamParser(entry[0], info.get());
        if (!AddEltStream(std::move(info), parser)) return false;
        const int index = static_cast<int>(StreamCount()) - 1;
        const uint32 end = at + kMPEGTS_PMT_Stream_Size + esInfo;
        for (uint32 d = at + kMPEGTS_PMT_Stream_Size; d < end;)
            d += HandleDescriptor(section + d, index);
        at = end;
    }
    return true;
}

qvElementaryStreamParser* MPEGTSParser2::CreateEltStreamParser(uint32 aStreamType,
                                                               qvElementaryStreamInfo* aInfo) {
    const qvTSStreamTypeEntry* row = qvEltStreamTypes_FindTS(aStreamType);
    if (row && row->mCreate) {
        qvElementaryStreamParser* parser = qvEltStreamTypes_Create(row->mCreate, aInfo);
        if (parser) {
            if (row->mfATSCHint) ++mSystemHintATSC;
            return parser;
        }
    }
    return new (std::nothrow) NullEltStreamParser(aInfo, nullptr);
}

void MPEGTSParser2::CreateEltStreamParser(uint32 aFormatId, uint32 aLength, int aStream) {
    qvElementaryStreamParser* current =
        aStream >= 0 ? EltStreamParser(static_cast<uint32>(aStream)) : nullptr;
    if (!current || aLength < 4) return;
    qvEltStreamCreate create = qvEltStreamTypes_ForRegistration(aFormatId);
    if (!create) return;
    qvElementaryStreamInfo* info = EltStreamInfo(static_cast<uint32>(aStream));
    qvMediaInfo* record = current->GetMediaInfo() ? current->GetMediaInfo()->Duplicate()
                                                  : new (std::nothrow) qvMediaInfo();
    if (!record) return;
    qvElementaryStreamParser* parser = create(info, record);
    if (!parser) {
        delete record;
        return;
    }
    ReplaceEltStreamParser(static_cast<uint32>(aStream), parser);
}

uint32 MPEGTSParser2::HandleDescriptor(const uint8* aDescriptor, int aStream) {
    const uint8 tag = aDescriptor[0];
    const uint32 length = aDescriptor[1];
    const uint8* data = aDescriptor + 2;
    qvElementaryStreamParser* parser =
        aStream >= 0 ? EltStreamParser(static_cast<uint32>(aStream)) : nullptr;
    qvMediaInfo* record = parser ? parser->GetMediaInfo() : nullptr;
    switch (tag) {
        case kTag_Registration:
            if (length >= 4) CreateEltStreamParser(BE32(data), length, aStream);
            break;
        case kTag_ISO639Language:
            if (record) HandleTSDescriptorLang(data, length, record);
            break;
        case kTag_DVB_AC3:
            if (parser) {
                CreateEltStreamParser(kMPEGTS_RegID_AC_3, 4, aStream);
                ++mSystemHintDVB;
            }
            break;
        case kTag_DVB_Teletext:
        case kTag_DVB_Subtitling:
            if (aStream >= 0) HandleSubtitleDescriptor(tag, data, length);
            break;
        case kTag_ATSC_AC3:
            if (record && AC3EltStreamParser::HandleTSDescriptorATSC(data, length, record))
                ++mSystemHintATSC;
            break;
        default:
            break;
    }
    return length + 2;
}

// One language and its audio type (2.6.18); longer lists are not read.
void MPEGTSParser2::HandleTSDescriptorLang(const uint8* aData, uint32 aLength, qvMediaInfo* aInfo) {
    if (aLength != 4) return;
    aInfo->Set(kqvInfo_AudioLanguage, qvCString(reinterpret_cast<const char*>(aData), 3));
}

// One subtitle track per entry: DVB subtitles by their language, and the
// teletext pages that carry subtitles.
void MPEGTSParser2::HandleSubtitleDescriptor(uint8 aTag, const uint8* aData, uint32 aLength) {
    const bool fTeletext = aTag == kTag_DVB_Teletext;
    const uint32 entry = fTeletext ? kTeletextEntrySize : kSubtitlingEntrySize;
    for (uint32 at = 0; aLength - at >= entry; at += entry) {
        const uint8 type = static_cast<uint8>(aData[at + 3] >> 3);
        if (fTeletext && type != kTeletextType_Subtitle &&
            type != kTeletextType_SubtitleHearingImpaired)
            continue;
        if (mSubtitleCount < kMaxSubtitleEntries) {
            SubtitleEntry& kept = mSubtitles[mSubtitleCount];
            kept.mCodec = fTeletext ? "TELETEXT" : "DVBSUB";
            qvLanguage_ToISO639_2(reinterpret_cast<const char*>(aData + at), 3, kept.mLanguage);
        }
        ++mSubtitleCount;
    }
}

void MPEGTSParser2::WriteSubtitles(qvMediaInfo* aInfo) const {
    if (mSubtitleCount == 0) return;
    aInfo->Set(kqvInfo_SubtitleTrackCount, mSubtitleCount);
    for (uint32 i = 0; i < mSubtitleCount && i < kMaxSubtitleEntries; ++i) {
        const SubtitleEntry& entry = mSubtitles[i];
        aInfo->Set(qvInfoSubtitleID(i + 1, kqvInfo_Subtitle), entry.mCodec);
        if (entry.mLanguage[0])
            aInfo->Set(qvInfoSubtitleID(i + 1, kqvInfo_SubtitleLanguage), entry.mLanguage);
        aInfo->Set(qvInfoSubtitleID(i + 1, kqvInfo_SubtitleFlags), 0u);
    }
}
