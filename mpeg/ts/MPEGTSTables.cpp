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
#include "mpeg/qvMPEGStreamCache.h"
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

// section_syntax_indicator 1, '0', the reserved bits '11', and a
// section_length below 1024 (2.4.4.3): the upper six bits of the field.
constexpr uint16 kSectionLengthMask = 0x3FF;
constexpr uint16 kSectionFlagsMask = 0xFC00;
constexpr uint16 kSectionFlags = 0xB000;
// PAT: transport_stream_id, version, section_number, last_section_number.
constexpr uint32 kPATFixedSize = 5;
// PMT: program_number, version, section numbers (5 bytes), PCR_PID,
// program_info_length.
constexpr uint32 kPMTNumbersSize = 5;
constexpr uint32 kPMTFixedSize = 9;
constexpr uint32 kCRCSize = 4;

// One descriptor of aList: its tag, and its data cut to its length.
bool NextDescriptor(qvByteCursor& aList, uint8& aTag, qvByteCursor& aData) {
    uint8 length = 0;
    return aList.U8(aTag) && aList.U8(length) && aList.Sub(length, aData);
}

}  // namespace

// The section is read from the one packet that starts it; one that reaches
// past the packet's payload is refused.
bool MPEGTSParser2::GetPSI(qvMPEGStreamCache& aCache, qvByteCursor& aSection, uint16 aPID,
                           uint8 aTableId) {
    if (!GetPacket(aCache, aPID)) return false;
    if (!mHeader.mPayloadUnitStartIndicator || !(mHeader.mAdaptationFieldControl & 1) ||
        mHeader.mTransportScramblingControl != 0)
        return false;
    qvByteCursor payload = mPayload;
    uint8 skip = 0;
    if ((mHeader.mAdaptationFieldControl & 2) && (!payload.U8(skip) || !payload.Skip(skip)))
        return false;
    // pointer_field: the bytes before the section begins (2.4.4.2).
    uint8 pointer = 0, tableId = 0;
    uint16 length = 0;
    if (!payload.U8(pointer) || !payload.Skip(pointer) || !payload.U8(tableId) ||
        !payload.BE16(length))
        return false;
    if (tableId != aTableId || (length & kSectionFlagsMask) != kSectionFlags) return false;
    return payload.Sub(length & kSectionLengthMask, aSection);
}

bool MPEGTSParser2::GetPAT(qvMPEGStreamCache& aCache) {
    qvByteCursor section;
    if (!GetPSI(aCache, section, kMPEGTS_PAT_PID, kMPEGTS_PAT_TableID)) {
        QV_LOG_ERROR("MPEGTSParser2: Can't read PSI while looking for PAT\n");
        return false;
    }
    uint32 programs = 0;
    mProgramCount = 0;
    // The entries end where the CRC begins.
    qvByteCursor entries;
    const size_t fixed = kPATFixedSize + kCRCSize;
    if (section.Size() > fixed && section.Skip(kPATFixedSize) &&
        !section.Sub(section.Size() - fixed, entries))
        return false;
    uint16 number = 0, field = 0;
    while (entries.Remaining() >= kMPEGTS_PAT_Prog_Size && entries.BE16(number) &&
           entries.BE16(field)) {
        if ((field & 0xE000) != 0xE000) return false;
        if (number == 0) continue;  // the network PID
        const uint16 pid = static_cast<uint16>(field & 0x1FFF);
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
    qvByteCursor section;
    if (!GetPSI(aCache, section, mPID, kMPEGTS_PMT_TableID)) {
        QV_LOG_ERROR("MPEGTSParser2: Can't read PSI while looking for PMT\n");
        return false;
    }
    // A map refused halfway leaves no trace: its streams are deleted by the
    // caller, the hints and subtitles it counted are taken back here.
    const uint32 atsc = mSystemHintATSC, dvb = mSystemHintDVB, subtitles = mSubtitleCount;
    if (ReadProgramMap(section)) return true;
    mSystemHintATSC = atsc, mSystemHintDVB = dvb, mSubtitleCount = subtitles;
    return false;
}

// Every stream entry and every descriptor is a cursor cut to its own length,
// walked once: one that reaches past its parent refuses the map.
bool MPEGTSParser2::ReadProgramMap(qvByteCursor aSection) {
    qvByteCursor fields;
    uint16 pcrPID = 0, programInfo = 0;
    if (aSection.Size() < kPMTFixedSize + kCRCSize ||
        !aSection.Sub(aSection.Size() - kCRCSize, fields) || !fields.Skip(kPMTNumbersSize) ||
        !fields.BE16(pcrPID) || !fields.BE16(programInfo))
        return false;
    mProgramPCRPID = static_cast<uint16>(pcrPID & 0x1FFF);
    qvByteCursor programDescriptors;
    if (!fields.Sub(programInfo & 0x3FF, programDescriptors) ||
        !HandleDescriptors(programDescriptors, -1))
        return false;
    while (!fields.AtEnd()) {
        uint8 streamType = 0;
        uint16 pid = 0, esInfo = 0;
        qvByteCursor descriptors;
        if (!fields.U8(streamType) || !fields.BE16(pid) || !fields.BE16(esInfo) ||
            !fields.Sub(esInfo & 0xFFF, descriptors))
            return false;
        std::unique_ptr<qvTSEltStreamInfo> info(new (std::nothrow) qvTSEltStreamInfo(pid & 0x1FFF));
        if (!info) return false;
        qvElementaryStreamParser* parser = CreateEltStreamParser(streamType, info.get());
        if (!AddEltStream(std::move(info), parser)) return false;
        if (!HandleDescriptors(descriptors, static_cast<int>(StreamCount()) - 1)) return false;
    }
    return true;
}

bool MPEGTSParser2::HandleDescriptors(qvByteCursor aList, int aStream) {
    while (!aList.AtEnd()) {
        uint8 tag = 0;
        qvByteCursor data;
        if (!NextDescriptor(aList, tag, data)) return false;
        HandleDescriptor(tag, data, aStream);
    }
    return true;
}

// Falls back to a NullEltStreamParser when the type has no row or creator, or when creation fails.
// The ATSC hint is counted only when the row's own parser was made.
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
    // The new parser starts from a copy of the record, which carries over what earlier descriptors
    // of this stream stored, such as the language.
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

void MPEGTSParser2::HandleDescriptor(uint8 aTag, qvByteCursor aData, int aStream) {
    const uint32 length = static_cast<uint32>(aData.Size());
    qvElementaryStreamParser* parser =
        aStream >= 0 ? EltStreamParser(static_cast<uint32>(aStream)) : nullptr;
    qvMediaInfo* record = parser ? parser->GetMediaInfo() : nullptr;
    uint32 formatId = 0;
    switch (aTag) {
        case kTag_Registration:
            if (aData.BE32(formatId)) CreateEltStreamParser(formatId, length, aStream);
            break;
        case kTag_ISO639Language:
            if (record) HandleTSDescriptorLang(aData, record);
            break;
        case kTag_DVB_AC3:
            if (parser) {
                CreateEltStreamParser(kMPEGTS_RegID_AC_3, 4, aStream);
                ++mSystemHintDVB;
            }
            break;
        case kTag_DVB_Teletext:
        case kTag_DVB_Subtitling:
            if (aStream >= 0) HandleSubtitleDescriptor(aTag, aData);
            break;
        case kTag_ATSC_AC3:
            if (record && AC3EltStreamParser::HandleTSDescriptorATSC(aData.Data(), length, record))
                ++mSystemHintATSC;
            break;
        default:
            break;
    }
}

// One language and its audio type (2.6.18); longer lists are not read.
void MPEGTSParser2::HandleTSDescriptorLang(const qvByteCursor& aData, qvMediaInfo* aInfo) {
    if (aData.Size() != 4) return;
    aInfo->Set(kqvInfo_AudioLanguage, qvCString(reinterpret_cast<const char*>(aData.Data()), 3));
}

// One subtitle track per entry: DVB subtitles by their language, and the
// teletext pages that carry subtitles.
void MPEGTSParser2::HandleSubtitleDescriptor(uint8 aTag, qvByteCursor aData) {
    const bool fTeletext = aTag == kTag_DVB_Teletext;
    const uint32 size = fTeletext ? kTeletextEntrySize : kSubtitlingEntrySize;
    qvByteCursor entry;
    while (aData.Sub(size, entry)) {
        const uint8 type = static_cast<uint8>(entry.Data()[3] >> 3);
        if (fTeletext && type != kTeletextType_Subtitle &&
            type != kTeletextType_SubtitleHearingImpaired)
            continue;
        if (mSubtitleCount < kMaxSubtitleEntries) {
            SubtitleEntry& kept = mSubtitles[mSubtitleCount];
            kept.mCodec = fTeletext ? "TELETEXT" : "DVBSUB";
            qvLanguage_ToISO639_2(reinterpret_cast<const char*>(entry.Data()), 3, kept.mLanguage);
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
