// MPEG-2 transport streams (ISO/IEC 13818-1) of one program, with 188-byte
// packets or with 192-byte packets that carry a 4-byte time stamp in front
// (the DLNA "TTS" form): synchronisation, the program association and program
// map tables, one elementary-stream parser per listed stream, clock
// references from adaptation fields, ATSC or DVB recognised from their
// descriptors, and the DLNA profile from the constraint tables.
#pragma once

#include <memory>

#include "frame/qvProbe.h"
#include "mpeg/MPEGBaseParser.h"
#include "platform/util/qvExport.h"

class qvDVBSI;

constexpr uint8 kMPEGTS_PacketStart = 0x47;
constexpr uint32 kMPEGTS_PacketSize_ISO = 188;
constexpr uint32 kMPEGTS_PacketSize_TTS = 192;
constexpr uint32 kMPEGTS_TimeStampSize = 4;
constexpr uint32 kMPEGTS_PacketHdrSize = 4;
constexpr uint32 kMPEGTS_PacketPayload = 184;
constexpr uint32 kMPEGTS_MaxPacketFail = 16;
constexpr uint16 kMPEGTS_Any_PID = 0xFFFF;
constexpr uint16 kMPEGTS_PAT_PID = 0;
constexpr uint8 kMPEGTS_PAT_TableID = 0;
constexpr uint8 kMPEGTS_PMT_TableID = 2;
constexpr uint32 kMPEGTS_PAT_Header_Size = 9;
constexpr uint32 kMPEGTS_PAT_Prog_Size = 4;
constexpr uint32 kMPEGTS_PMT_Header_Size = 13;
constexpr uint32 kMPEGTS_PMT_Stream_Size = 5;
constexpr uint8 kMPEGTS_AdaptPCRMask = 0x10;
constexpr uint32 kMPEGTS_EndBufferSize = 188 * 192;
constexpr uint32 kMPEGTS_EndMaxBuffer = 524288;
constexpr uint32 kMPEGTS_AvgStreamPercent = 95;
// Bytes read to find the packet size: three 192-byte packets and one more.
constexpr uint32 kMPEGTS_SyncSize = 3 * 192 + 1;
// Programs of a multiplex whose map is looked for, in PAT order.
constexpr uint32 kMPEGTS_MaxPrograms = 16;
// The PAT and a PMT must come within this many bytes of the first packet.
constexpr qvuint64 kMPEGTS_TableSearchLimit = 1024 * 1024;

constexpr uint32 kMPEGTS_RegID_AC_3 = 0x41432D33;  // "AC-3"
constexpr uint32 kMPEGTS_RegID_DTS1 = 0x44545331;  // "DTS1"
constexpr uint32 kMPEGTS_RegID_DTS2 = 0x44545332;  // "DTS2"
constexpr uint32 kMPEGTS_RegID_DTS3 = 0x44545333;  // "DTS3"
constexpr uint32 kMPEGTS_RegID_DTSH = 0x44545348;  // "DTSH"

struct QV_EXPORT qvTSPacketHeader {
    bool mTransportErrorIndicator = false;
    bool mPayloadUnitStartIndicator = false;
    bool mTransportPriorityIndicator = false;
    uint16 mPID = 0;
    uint32 mTransportScramblingControl = 0;
    uint32 mAdaptationFieldControl = 0;  // bit 1: adaptation field, bit 0: payload
    uint32 mContinuityCounter = 0;
};

enum read_res_t { READ_OK = 0, READ_EOS = 1, READ_ERROR = 2 };

class QV_EXPORT MPEGTSParser2 : public MPEGBaseParser {
  public:
    explicit MPEGTSParser2(qvPropertyList* aProperties);
    ~MPEGTSParser2() override;

    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);

  protected:
    bool PESHasPayload(uint32 aOffset) override;
    bool PESIsRelated(qvElementaryStreamInfo* aInfo) override;
    bool PESIsUsable(qvElementaryStreamInfo* aInfo) override;
    bool PESHasLostPacket(qvElementaryStreamInfo* aInfo) override;
    bool ParseStart(qvMPEGStreamCache& aCache, qvMediaInfo* aInfo) override;
    bool EnoughParsed(qvMPEGStreamCache& aCache) override;
    bool PrepareEndParsing(qvMPEGStreamCache& aCache) override;
    void FinishParsing(qvMediaInfo* aInfo) override;
    bool GetPacketStreamPayloadStart(qvMPEGStreamCache& aCache, uint32& aOffset,
                                     bool afAtEnd) override;

  private:
    // Packets.
    bool Synchronize(qvMPEGStreamCache& aCache, bool& afZeroTimeStamps);
    read_res_t GoToNextPacketStart(qvMPEGStreamCache& aCache, bool& afResynchronised);
    bool ReadPacketHeader(qvMPEGStreamCache& aCache, qvTSPacketHeader& aHeader);
    bool GetPacket(qvMPEGStreamCache& aCache, uint16 aWantedPID);
    uint32 ParseAdaptationField(qvByteCursor aField, bool afAtEnd);
    bool SyncPatternAt(qvMPEGStreamCache& aCache, qvuint64 aOffset) const;

    // Tables and descriptors (MPEGTSTables.cpp).
    // The section's bytes after its section_length field, CRC included.
    bool GetPSI(qvMPEGStreamCache& aCache, qvByteCursor& aSection, uint16 aPID, uint8 aTableId);
    bool GetPAT(qvMPEGStreamCache& aCache);
    bool GetPMT(qvMPEGStreamCache& aCache);
    bool ReadProgramMap(qvByteCursor aSection);
    bool GetFirstProgramMap(qvMPEGStreamCache& aCache);
    // aStream is the index of the stream the descriptor describes, or -1 at
    // program level; aData is its data, cut to its length.
    void HandleDescriptor(uint8 aTag, qvByteCursor aData, int aStream);
    // Every descriptor of the list, each cut to its length; false when one
    // reaches past the list.
    bool HandleDescriptors(qvByteCursor aList, int aStream);
    qvElementaryStreamParser* CreateEltStreamParser(uint32 aStreamType,
                                                    qvElementaryStreamInfo* aInfo);
    // A registration's parser in place of the stream's current one.
    void CreateEltStreamParser(uint32 aFormatId, uint32 aLength, int aStream);
    static void HandleTSDescriptorLang(const qvByteCursor& aData, qvMediaInfo* aInfo);
    // Subtitle entries of DVB subtitling and teletext descriptors (MPEGTSTables.cpp).
    void HandleSubtitleDescriptor(uint8 aTag, qvByteCursor aData);
    void WriteSubtitles(qvMediaInfo* aInfo) const;
    // The current packet's payload to the DVB service information reader.
    void NoteServiceInformation();

    qvuint64 mLastPacketOffset = 0;
    uint32 mPacketSize = 0;
    uint16 mPID = 0;
    // The PMT PIDs of the PAT's programs (the network PID left out).
    uint16 mProgramPIDs[kMPEGTS_MaxPrograms] = {};
    uint32 mProgramCount = 0;
    // In a multiplex, only the read program's PCR_PID carries its clock.
    uint16 mPCRPID = kMPEGTS_Any_PID;
    uint16 mProgramPCRPID = 0;  // the last PMT's
    qvTSPacketHeader mHeader;
    uint32 mSystemHintATSC = 0;
    uint32 mSystemHintDVB = 0;
    uint32 mWrongPackets = 0;  // consecutive wrong packets
    struct SubtitleEntry {
        const char* mCodec;
        char mLanguage[4];
    };
    static constexpr uint32 kMaxSubtitleEntries = 9;
    SubtitleEntry mSubtitles[kMaxSubtitleEntries] = {};
    uint32 mSubtitleCount = 0;  // every entry, also those past the kept ones
    // The table search stops here: a PAT that names an absent PMT must not
    // make the parser read a recording to its end.
    qvuint64 mSearchLimit = kqvuint64_Max;
    // Service and event names from the packets of the start phase.
    std::unique_ptr<qvDVBSI> mDVBSI;
    bool mfReadSI = false;
};
