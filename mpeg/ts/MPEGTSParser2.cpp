/*
 * Walks a transport stream packet by packet and hands the base parser the place where each
 * packet's payload begins. Synchronize finds the packet size and the first sync byte; from there
 * GetPacket steps from sync byte to sync byte and leaves the current packet in mHeader and
 * mPayload, which the PES methods then read. ParseStart sets up the state and reads the tables,
 * PrepareEndParsing synchronizes again for the end phase, and FinishParsing writes what was
 * gathered on the way. mLastPacketOffset and mPacketSize tie the steps together: the distance
 * between sync bytes is checked against them, so Synchronize must run before a packet is read.
 */
#include "mpeg/ts/MPEGTSParser2.h"

#include <new>

#include "frame/qvInfoKeys.h"
#include "mpeg/dlna/qvMPEGTSDLNA.h"
#include "mpeg/qvMPEGStreamCache.h"
#include "mpeg/qvPESHeader.h"
#include "mpeg/ts/qvDVBSI.h"
#include "mpeg/ts/qvTSEltStreamInfo.h"
#include "platform/log/qvLog.h"

namespace {

// "TS" values for the broadcast system the descriptors point to.
constexpr uint32 kTransportSystem_ATSC = 65;
constexpr uint32 kTransportSystem_DVB = 66;
// Adaptation fields longer than this leave no room for payload.
constexpr uint32 kMaxAdaptationFieldLength = kMPEGTS_PacketPayload - 1;

bool MatchesAt(const uint8* aBytes, uint32 aFirst, uint32 aSize) {
    return aBytes[aFirst] == kMPEGTS_PacketStart && aBytes[aFirst + aSize] == kMPEGTS_PacketStart &&
           aBytes[aFirst + 2 * aSize] == kMPEGTS_PacketStart;
}

// The packet size whose sync pattern starts first in the bytes, the 192-byte
// form tried before the 188-byte one at each position; 0 when none does (or
// fewer than kMPEGTS_SyncSize bytes are there).
uint32 FindSyncPattern(const qvByteCursor& aHead, uint32& aFirst) {
    if (aHead.Size() < kMPEGTS_SyncSize) return 0;
    const uint8* bytes = aHead.Data();
    // One whole packet of the larger form is searched, so a sync byte must turn up if the stream
    // is regular. The last position tested is 191 + 2 * 192 = 575, inside the 577 bytes required
    // above.
    for (uint32 i = 0; i < kMPEGTS_PacketSize_TTS; ++i) {
        if (bytes[i] != kMPEGTS_PacketStart) continue;
        aFirst = i;
        if (MatchesAt(bytes, i, kMPEGTS_PacketSize_TTS)) return kMPEGTS_PacketSize_TTS;
        if (MatchesAt(bytes, i, kMPEGTS_PacketSize_ISO)) return kMPEGTS_PacketSize_ISO;
    }
    return 0;
}

bool AllZero(const uint8* aBytes, uint32 aCount) {
    for (uint32 i = 0; i < aCount; ++i) {
        if (aBytes[i] != 0) return false;
    }
    return true;
}

// An unchecked downcast: it holds only for infos that really are qvTSEltStreamInfo objects. Null
// stays null.
qvTSEltStreamInfo* AsTS(qvElementaryStreamInfo* aInfo) {
    return static_cast<qvTSEltStreamInfo*>(aInfo);
}

// The bytes of aPacket from aOffset on.
qvByteCursor From(const qvByteCursor& aPacket, uint32 aOffset) {
    qvByteCursor rest = aPacket;
    if (!rest.SeekTo(aOffset)) return qvByteCursor();
    return rest;
}

}  // namespace

// The end buffer of 188 * 192 = 36096 bytes holds a whole number of packets in either form: 192 of
// 188 bytes or 188 of 192 bytes.
MPEGTSParser2::MPEGTSParser2(qvPropertyList* aProperties)
    : MPEGBaseParser(kqvMediaType_MPEGTS, kMPEGTS_EndBufferSize, kMPEGTS_EndMaxBuffer,
                     kMPEGTS_AvgStreamPercent, aProperties) {}

// Defined here because the header only declares qvDVBSI, and the unique_ptr needs the complete
// type to delete it.
MPEGTSParser2::~MPEGTSParser2() = default;

// On success the cursor stands where GoToNextPacketStart expects it: on the sync byte for 188-byte
// packets, on the time stamp before it for 192-byte ones. mLastPacketOffset is then the offset of
// that sync byte, so the first packet passes the distance check. On failure mPacketSize may be 0.
bool MPEGTSParser2::Synchronize(qvMPEGStreamCache& aCache, bool& afZeroTimeStamps) {
    mLastPacketOffset = aCache.Tell();
    mPacketSize = 0;
    afZeroTimeStamps = false;
    qvByteCursor head;
    // AvailableSize() is taken after the read has moved the cursor, so this asks for a second
    // stretch of the same length behind the first: 1154 bytes in all, the minimum that Probe also
    // sets.
    if (!aCache.Read(kMPEGTS_SyncSize, head) || aCache.AvailableSize() < kMPEGTS_SyncSize) {
        QV_LOG_ERROR("MPEGTSParser2: Not abel to read %u bytes for synchronization\n",
                     kMPEGTS_SyncSize);
        return false;
    }
    uint32 first = 0;
    mPacketSize = FindSyncPattern(head, first);
    const uint8* bytes = head.Data();
    if (mPacketSize == 0) return false;
    qvuint64 seekTo = mLastPacketOffset + first;
    if (mPacketSize == kMPEGTS_PacketSize_TTS) {
        // These are the stamps of the second and third packets, each four bytes before its sync
        // byte. With first = 10 the next sync bytes are at 202 and 394, their stamps at 198 and
        // 390.
        afZeroTimeStamps = AllZero(bytes + first + 188, kMPEGTS_TimeStampSize) &&
                           AllZero(bytes + first + 380, kMPEGTS_TimeStampSize);
        // The time stamp of a first packet at 0 to 3 lies before the file:
        // the next packet is taken as the first.
        if (first < kMPEGTS_TimeStampSize) first += kMPEGTS_PacketSize_TTS;
        // With first = 2 the packet taken is the one whose sync byte is at 194, and the cursor
        // goes to its stamp at 190. With first = 4 the stamp is at 0 and nothing is skipped.
        seekTo = mLastPacketOffset + first - kMPEGTS_TimeStampSize;
    }
    mLastPacketOffset += first;
    return aCache.Seek(seekTo);
}

// Peeks at the sync bytes one and two packets after aOffset; bytes that are
// not there (the end of the data or of a locked window) do not contradict it.
bool MPEGTSParser2::SyncPatternAt(qvMPEGStreamCache& aCache, qvuint64 aOffset) const {
    const qvuint64 back = aCache.Tell();
    bool matches = true;
    for (qvuint64 step = 1; step <= 2 && matches; ++step) {
        qvuint64 at = aOffset + step * mPacketSize;
        // A seek may move even a locked window, so the end of the window has to be checked before
        // seeking.
        if (aCache.IsLocked() && at >= aCache.WindowEnd()) break;
        if (!aCache.Seek(at)) break;
        qvByteCursor byte;
        uint8 value = 0;
        matches = aCache.Read(1, byte) && byte.U8(value) && value == kMPEGTS_PacketStart;
    }
    // The cursor goes back to just after the candidate sync byte, where ReadPacketHeader
    // continues; failing to get back there counts as no match.
    return aCache.Seek(back) && matches;
}

// On READ_OK the cursor is just past the sync byte and mLastPacketOffset is that byte's offset. On
// READ_ERROR mLastPacketOffset stays, so the next candidate is still measured from the last
// accepted packet, and the caller may try again from the cursor.
read_res_t MPEGTSParser2::GoToNextPacketStart(qvMPEGStreamCache& aCache, bool& afResynchronised) {
    afResynchronised = false;
    qvByteCursor bytes;
    // The stamp is skipped before the search, since one of its bytes may itself be 0x47.
    if (mPacketSize == kMPEGTS_PacketSize_TTS && !aCache.Read(kMPEGTS_TimeStampSize, bytes)) {
        QV_LOG_WARNING("MPEGTSParser2: End Of stream (or locked cache) reached\n");
        return READ_EOS;
    }
    bool found = false;
    for (uint32 n = 0; n < kMPEGTS_PacketSize_ISO && !found; ++n) {
        uint8 value = 0;
        if (!aCache.Read(1, bytes) || !bytes.U8(value)) {
            QV_LOG_WARNING("MPEGTSParser2: End Of stream (or locked cache) reached\n");
            return READ_EOS;
        }
        found = value == kMPEGTS_PacketStart;
    }
    if (!found) return READ_ERROR;
    const qvuint64 pos = aCache.Tell() - 1;
    if (pos != mLastPacketOffset) {
        // Unsigned, so it wraps when pos lies before the last packet; that is why both tests below
        // also compare the two offsets.
        const qvuint64 distance = pos - mLastPacketOffset;
        if (pos > mLastPacketOffset && distance != mPacketSize) {
            if (distance == kMPEGTS_PacketSize_ISO || distance == kMPEGTS_PacketSize_TTS) {
                QV_LOG_WARNING(
                    "MPEGTSParser2: different packet size %u instead of %u at offset 0x%llx\n",
                    static_cast<uint32>(distance), mPacketSize,
                    static_cast<unsigned long long>(pos));
                // The other known size is adopted for the packets to come, but this one is still
                // reported as an error and counts towards the caller's limit.
                mPacketSize = static_cast<uint32>(distance);
                return READ_ERROR;
            }
        }
        if (pos < mLastPacketOffset || distance != mPacketSize) {
            QV_LOG_WARNING("MPEGTSParser2: wrong packet size %u at offset 0x%llx\n",
                           static_cast<uint32>(distance), static_cast<unsigned long long>(pos));
            // A byte dropped or added in transit: the packets go on from this
            // sync byte when the next two follow at the packet size.
            if (!SyncPatternAt(aCache, pos)) return READ_ERROR;
            afResynchronised = true;
        }
    }
    mLastPacketOffset = pos;
    return READ_OK;
}

// Reads the three bytes after the sync byte. For 40 11 1A: the first two give a unit start on PID
// 0x11, the third no scrambling, payload only (1) and continuity counter 10.
bool MPEGTSParser2::ReadPacketHeader(qvMPEGStreamCache& aCache, qvTSPacketHeader& aHeader) {
    qvByteCursor bytes;
    uint16 pid = 0;
    uint8 flags = 0;
    if (!aCache.Read(kMPEGTS_PacketHdrSize - 1, bytes) || !bytes.BE16(pid) || !bytes.U8(flags)) {
        QV_LOG_ERROR("MPEGTSParser2: Not able to read TS header, abort\n");
        return false;
    }
    aHeader.mTransportErrorIndicator = (pid & 0x8000) != 0;
    aHeader.mPayloadUnitStartIndicator = (pid & 0x4000) != 0;
    aHeader.mTransportPriorityIndicator = (pid & 0x2000) != 0;
    aHeader.mPID = static_cast<uint16>(pid & 0x1FFF);
    aHeader.mTransportScramblingControl = flags >> 6;
    aHeader.mAdaptationFieldControl = (flags & 0x30) >> 4;
    aHeader.mContinuityCounter = flags & 0x0F;
    return true;
}

// Returns with the next intact packet of aWantedPID, or of any PID for kMPEGTS_Any_PID. False
// means the data ended, the search limit was passed or too many bad packets came in a row; mHeader
// and mPayload may then be stale or half updated.
bool MPEGTSParser2::GetPacket(qvMPEGStreamCache& aCache, uint16 aWantedPID) {
    uint32 wrong = 0;
    for (;;) {
        if (wrong >= kMPEGTS_MaxPacketFail) {
            QV_LOG_ERROR("MPEGTSParser2: Too many consecutive wrong packets %u\n", wrong);
            return false;
        }
        // Checked before each packet, skipped ones included, so a search for a PID that does not
        // occur ends too.
        if (aCache.Tell() > mSearchLimit) return false;
        bool resynchronised = false;
        read_res_t result = GoToNextPacketStart(aCache, resynchronised);
        if (result == READ_EOS) return false;
        // A resynchronised packet counts as wrong but is still read; if it proves intact, the
        // count returns to 0 below.
        if (result == READ_ERROR || resynchronised) {
            ++wrong;
            QV_LOG_WARNING(
                "MPEGTSParser2: Unable to read full packet, %u consecutive wrong packets\n", wrong);
            if (result == READ_ERROR) continue;
        }
        if (!ReadPacketHeader(aCache, mHeader)) {
            QV_LOG_ERROR("MPEGTSParser2: end of stream reached, abort\n");
            return false;
        }
        mPayload = qvByteCursor();
        // mPayload points into the cache's window, so it is good only until the window is next
        // reloaded.
        if (!aCache.Read(kMPEGTS_PacketPayload, mPayload)) {
            QV_LOG_ERROR("MPEGTSParser2: Not able to read full packet, abort\n");
            return false;
        }
        if (mHeader.mTransportErrorIndicator) {
            ++wrong;
            QV_LOG_WARNING("MPEGTSParser2: Packet marked as wrong, %u consecutive wrong packets\n",
                           wrong);
            continue;
        }
        if (wrong != 0)
            QV_LOG_WARNING("MPEGTSParser2: Able to read packet, reset consecutive wrong packets\n");
        wrong = 0;
        // Done before the PID test, so service information is also collected from packets that the
        // caller did not ask for.
        if (mfReadSI) NoteServiceInformation();
        if (aWantedPID == kMPEGTS_Any_PID || aWantedPID == mHeader.mPID) return true;
    }
}

// ISO/IEC 13818-1 2.4.3.4: the program_clock_reference_base is 33 bits of a
// 90 kHz clock; the stamp keeps its upper 32 (45 kHz units).
// The base's upper 32 bits are the four bytes after the flags.
uint32 MPEGTSParser2::ParseAdaptationField(qvByteCursor aField, bool afAtEnd) {
    uint8 length = 0;
    if (!aField.U8(length)) return kMPEGTS_PacketPayload;
    if (length > kMaxAdaptationFieldLength) return kMPEGTS_PacketPayload;
    const bool clock = mPCRPID == kMPEGTS_Any_PID || mPCRPID == mHeader.mPID;
    uint8 flags = 0;
    uint32 stamp = 0;
    // A length of 7 is the least that holds a clock: one flags byte and six clock bytes. Outside
    // the end phase a clock is noted only while mfFirstPCR is false; in the end phase each one is,
    // so the last one can count.
    if (clock && length + 1u >= 8 && aField.U8(flags) && (flags & kMPEGTS_AdaptPCRMask) &&
        (afAtEnd || !mfFirstPCR) && aField.BE32(stamp))
        NoteClockReference(stamp, afAtEnd);
    return length + 1u;
}

bool MPEGTSParser2::GetPacketStreamPayloadStart(qvMPEGStreamCache& aCache, uint32& aOffset,
                                                bool afAtEnd) {
    aOffset = 0;
    if (!GetPacket(aCache, kMPEGTS_Any_PID)) return false;
    // The adaptation field is parsed before the payload bit is tested, because a packet without
    // payload may still carry the clock. aOffset counts from the start of mPayload, and 184 means
    // no payload.
    if (mHeader.mAdaptationFieldControl & 2) aOffset += ParseAdaptationField(mPayload, afAtEnd);
    if (!(mHeader.mAdaptationFieldControl & 1) || aOffset >= kMPEGTS_PacketPayload) {
        aOffset = kMPEGTS_PacketPayload;
    } else if (mHeader.mPayloadUnitStartIndicator) {
        qvPESHeader header;
        aOffset += ParsePESHeader(From(mPayload, aOffset), afAtEnd, header);
    }
    return true;
}

void MPEGTSParser2::NoteServiceInformation() {
    if (!(mHeader.mAdaptationFieldControl & 1) || mHeader.mTransportScramblingControl != 0) return;
    if (!mDVBSI) return;
    // A copy, so that skipping the adaptation field leaves mPayload's own position alone for the
    // PES code.
    qvByteCursor payload = mPayload;
    uint8 skip = 0;
    if ((mHeader.mAdaptationFieldControl & 2) && (!payload.U8(skip) || !payload.Skip(skip))) return;
    if (payload.AtEnd()) return;
    mDVBSI->OnPacket(mHeader.mPID, mHeader.mPayloadUnitStartIndicator,
                     qvByteCursor(payload.Here(), payload.Remaining(), payload.FileOffset()));
}

bool MPEGTSParser2::ParseStart(qvMPEGStreamCache& aCache, qvMediaInfo* aInfo) {
    mDVBSI.reset(new (std::nothrow) qvDVBSI());
    mfReadSI = true;
    mPacketSize = 0;
    mPID = 0;
    mProgramCount = 0;
    mPCRPID = kMPEGTS_Any_PID;
    mSystemHintATSC = mSystemHintDVB = 0;
    mSubtitleCount = 0;
    const qvuint64 budget = kMPEGTS_TableSearchLimit;
    // Saturates instead of wrapping when the start lies near the top of the 64-bit range.
    mSearchLimit = aCache.Tell() > kqvuint64_Max - budget ? kqvuint64_Max : aCache.Tell() + budget;
    bool zeroTimeStamps = false;
    bool ok = Synchronize(aCache, zeroTimeStamps) && GetPAT(aCache) && GetFirstProgramMap(aCache);
    // Lifted before the result is looked at, so the limit binds the table search alone and not the
    // packets read later.
    mSearchLimit = kqvuint64_Max;
    if (!ok) return false;
    WriteSubtitles(aInfo);
    // Tested only now because GoToNextPacketStart may have changed the size while the tables were
    // read.
    if (mPacketSize == kMPEGTS_PacketSize_ISO) {
        aInfo->Set(kqvInfo_MimeType, "video/mpeg");
    } else if (mPacketSize == kMPEGTS_PacketSize_TTS) {
        aInfo->Set(kqvInfo_MimeType, "video/vnd.dlna.mpeg-tts");
        aInfo->Set(kqvInfo_MPEG_TTS_HasTimeStamps, zeroTimeStamps ? 0u : 1u);
    } else {
        QV_LOG_ERROR("MPEGTSParser2: Can't parse Transport Stream: unexpected packet size %u\n",
                     mPacketSize);
        return false;
    }
    return true;
}

// ParseStart succeeds only when the PAT and a program map have been read, so nothing more is asked
// for here.
bool MPEGTSParser2::EnoughParsed(qvMPEGStreamCache&) {
    return true;
}

bool MPEGTSParser2::PrepareEndParsing(qvMPEGStreamCache& aCache) {
    mfReadSI = false;
    bool zeroTimeStamps = false;
    // The end phase starts at an arbitrary offset. Without a new mLastPacketOffset the jump from
    // the start phase would look like a wrong packet distance.
    return Synchronize(aCache, zeroTimeStamps);
}

void MPEGTSParser2::FinishParsing(qvMediaInfo* aInfo) {
    mfReadSI = false;
    if (mDVBSI) mDVBSI->WriteRecord(aInfo);
    const uint32 atsc = mSystemHintATSC, dvb = mSystemHintDVB;
    // A system is named only when the other has no hints or trails by at least two. ATSC 3 against
    // DVB 1 gives ATSC; 2 against 1 sets nothing.
    if (atsc != 0 && (dvb == 0 || atsc >= dvb + 2)) {
        aInfo->Set(kqvInfo_TransportSystem, kTransportSystem_ATSC);
    } else if (dvb != 0 && (atsc == 0 || dvb >= atsc + 2)) {
        aInfo->Set(kqvInfo_TransportSystem, kTransportSystem_DVB);
    }
}

bool MPEGTSParser2::PESHasPayload(uint32 aOffset) {
    return aOffset < kMPEGTS_PacketPayload;
}

bool MPEGTSParser2::PESIsRelated(qvElementaryStreamInfo* aInfo) {
    return aInfo && aInfo->GetID() == mHeader.mPID;
}

// Each parser starts on a PES boundary.
bool MPEGTSParser2::PESIsUsable(qvElementaryStreamInfo* aInfo) {
    qvTSEltStreamInfo* info = AsTS(aInfo);
    if (mHeader.mPayloadUnitStartIndicator) {
        if (info->GetFoundPES() == 0)
            QV_LOG_DEBUG("MPEGBaseParser: Found PES start for %u\n", mHeader.mPID);
        info->AddFoundPES();
    }
    // Payload that comes before the stream's first unit start is refused, as it is the tail of a
    // PES packet whose header was not seen.
    return info->GetFoundPES() > 0;
}

bool MPEGTSParser2::PESHasLostPacket(qvElementaryStreamInfo* aInfo) {
    return AsTS(aInfo)->HasLostPackets(mHeader.mContinuityCounter);
}

bool MPEGTSParser2::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    return qvMPEGTS_SetMpegTSMediaProfile(GetSpecsLevel(), aInfo);
}

qvCString MPEGTSParser2::GetDLNAInfo() {
    return qvMPEGTS_BuildDLNAInfo(GetSpecsLevel());
}

// The parser needs the sync pattern in its first bytes and a head of twice
// their length.
qvProbeScore MPEGTSParser2::Probe(qvByteCursor aHead, qvuint64 aMediaSize) {
    // A size of 0 means unknown and does not rule the stream out.
    if (aMediaSize != 0 && aMediaSize < 2 * kMPEGTS_SyncSize) return kqvProbe_No;
    uint32 first = 0;
    return FindSyncPattern(aHead, first) ? kqvProbe_Yes : kqvProbe_No;
}
