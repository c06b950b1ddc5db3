// The driver shared by the MPEG program- and transport-stream parsers. It
// reads a multiplex in two phases through one read window:
//  - the start phase cuts packets (the subclass's work) and hands each stream's
//    payload to that stream's elementary-stream parser, until every parser has
//    finished and the subclass agrees, or a byte budget is spent; the parsers'
//    records are then merged into the file's record;
//  - the end phase walks backwards over the tail, one window-sized section at
//    a time, for the latest clock reference or presentation time stamp.
// The first and last stamps give the duration and an estimated bit rate.
//
// A subclass supplies the container: it recognises the start (ParseStart),
// cuts packets (GetPacketStreamPayloadStart sets mPayload, a cursor over the
// packet, and decodes stamps, PES headers through ParsePESHeader), says which stream
// a packet belongs to (PESIsRelated), whether it carries payload at an offset
// (PESHasPayload), whether it may be fed (PESIsUsable) and whether packets
// were lost before it (PESHasLostPacket), readies a tail section
// (PrepareEndParsing), may keep the start phase going (EnoughParsed), creates
// the elementary-stream parsers (AddEltStream) and adds its last keys
// (FinishParsing). The base owns the phases, the feeding, the merge and the
// time-stamp arithmetic.
#pragma once

#include <memory>
#include <vector>

#include "frame/qvByteCursor.h"
#include "platform/framework/qvElementaryStreamParser.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

// The start phase reads at most this far past the first packet: the larger of
// a floor and a share of the file, capped. Streams that are listed but never
// carried, or parsers that never finish, cannot make it read a whole file.
constexpr qvuint64 kMPEGBase_StartMinBudget = 8ull * 1024 * 1024;
constexpr uint32 kMPEGBase_StartBudgetPercent = 1;
constexpr qvuint64 kMPEGBase_StartMaxBudget = 64ull * 1024 * 1024;
// The start phase also ends when this many bytes have passed without a
// packet for a parser still at work: a stream the tables list but the
// multiplex never carries cannot keep it reading.
constexpr qvuint64 kMPEGBase_IdleBudget = 1024 * 1024;
// Time stamps count 45 kHz ticks: the 33-bit 90 kHz values shifted right by one.
constexpr uint32 kMPEGBase_StampRate = 45000;
// A last stamp this far behind the first is a clock discontinuity, not a wrap.
constexpr uint32 kMPEGBase_MaxBackwardStep = 60 * kMPEGBase_StampRate;
// Stamps more than half the clock's range ahead are taken as behind.
constexpr uint32 kMPEGBase_HalfClock = 0x80000000u;

// The read window and the PES header fields are the driver's own: a
// subclass's source includes them, a user of the parser classes never needs to.
class qvMPEGStreamCache;
struct qvPESHeader;

class QV_EXPORT MPEGBaseParser : public qvMediaParser {
  public:
    MPEGBaseParser(const char* aType, uint32 aEndBufferSize, uint32 aEndMaxBuffer,
                   uint32 aAvgStreamPercent, qvPropertyList* aProperties);
    ~MPEGBaseParser() override;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override = 0;

    // How far the start phase may read for a file of aMediaSize bytes (0: unknown).
    static qvuint64 StartBudget(qvuint64 aMediaSize);

  protected:
    // True when the current packet has elementary-stream bytes at aOffset.
    virtual bool PESHasPayload(uint32 aOffset) = 0;
    // True when the current packet belongs to that stream.
    virtual bool PESIsRelated(qvElementaryStreamInfo* aInfo) = 0;
    // True when the packet may be given to that stream's parser.
    virtual bool PESIsUsable(qvElementaryStreamInfo* aInfo) = 0;
    // True when packets of that stream were lost before this one.
    virtual bool PESHasLostPacket(qvElementaryStreamInfo* aInfo) = 0;
    // Recognises the container at the start of the window, sets "mt" and
    // creates (or prepares for) the elementary-stream parsers.
    virtual bool ParseStart(qvMPEGStreamCache& aCache, qvMediaInfo* aInfo) = 0;
    virtual bool ParseEltStreams(qvMPEGStreamCache& aCache, qvMediaInfo* aInfo);
    // True when the start phase may stop once every parser has finished.
    virtual bool EnoughParsed(qvMPEGStreamCache& aCache) = 0;
    // How far past its first packet the start phase may read for a file of
    // aMediaSize bytes; StartBudget unless the container knows better.
    virtual qvuint64 StartPhaseBudget(qvuint64 aMediaSize) const { return StartBudget(aMediaSize); }
    // How far the start phase reads at least (one window unless the
    // container says more): the read window takes that much in its first
    // call, and with the end phase's last section a file no longer is read
    // whole in one call.
    virtual uint32 StartPhaseMinimum() const { return mEndBufferSize; }
    virtual void ParseEnd(qvMPEGStreamCache& aCache, qvMediaInfo* aInfo);
    // Readies packet reading at the cursor, the start of a tail section;
    // false skips the section.
    virtual bool PrepareEndParsing(qvMPEGStreamCache& aCache) = 0;
    virtual void FinishParsing(qvMediaInfo* aInfo) = 0;
    virtual void FindEndTimestamp(qvMPEGStreamCache& aCache);
    // Reads the next packet: sets mPayload, decodes its headers and stamps
    // (start phase: mFirstPCRStamp, mFirstPTSStamp; with afAtEnd:
    // mLastPCRStamp, mLastPTSStamp), and stores in aOffset the index in
    // mPayload where the elementary-stream bytes begin. False at the end of
    // the data (or of a locked window) or on a fatal error.
    virtual bool GetPacketStreamPayloadStart(qvMPEGStreamCache& aCache, uint32& aOffset,
                                             bool afAtEnd) = 0;

    // Decodes the PES (or pack) header at aBytes' position (its remaining
    // bytes are there) into aHeader and stores its time stamp as the first
    // (start phase) or last (afAtEnd) PTS. Gives the header's size, 0 without
    // a start code prefix; the size may exceed what is there (see
    // qvPES_ParseHeader).
    uint32 ParsePESHeader(const qvByteCursor& aBytes, bool afAtEnd, qvPESHeader& aHeader);
    // Stores a clock reference seen in a packet: the first in the start phase,
    // the latest with afAtEnd.
    void NoteClockReference(uint32 aStamp, bool afAtEnd);

    // Takes ownership of both; the parser is opened by the start phase (or
    // with afOpen now, for a stream first seen while packets are being fed).
    // False (both deleted) when out of memory or aParser is NULL.
    bool AddEltStream(std::unique_ptr<qvElementaryStreamInfo> aInfo,
                      qvElementaryStreamParser* aParser, bool afOpen = false);
    // Replaces the parser of stream aIndex (its stream info stays), deleting the old one.
    void ReplaceEltStreamParser(uint32 aIndex, qvElementaryStreamParser* aParser);
    qvElementaryStreamParser* EltStreamParser(uint32 aIndex) const;
    qvElementaryStreamInfo* EltStreamInfo(uint32 aIndex) const;
    uint32 StreamCount() const { return static_cast<uint32>(mStreams.size()); }
    void DeleteElementaryStreamParsers();

    const uint32 mEndBufferSize;
    const uint32 mEndMaxBuffer;
    const uint32 mAvgStreamPercent;
    uint32 mFirstPCRStamp = 0;
    uint32 mLastPCRStamp = 0;
    uint32 mFirstPTSStamp = 0;
    uint32 mLastPTSStamp = 0;
    // Whether each stamp was seen: a clock may start at exactly 0.
    bool mfFirstPCR = false;
    bool mfLastPCR = false;
    bool mfFirstPTS = false;
    bool mfLastPTS = false;
    // The latest presentation stamp of the tail section.
    uint32 mMaxLastPTSStamp = 0;
    bool mfMaxLastPTS = false;
    // The current packet's bytes in the read window, headers included.
    qvByteCursor mPayload;

  private:
    struct Stream {
        std::unique_ptr<qvElementaryStreamInfo> mInfo;
        std::unique_ptr<qvElementaryStreamParser> mParser;
    };

    void Reset();
    void OpenParsers();
    uint32 CompletedCount() const;
    bool FeedPacket(qvMPEGStreamCache& aCache, uint32 aOffset);
    void MergeRecords(qvMediaInfo* aInfo, bool afMerge);
    bool InBudget(const qvMPEGStreamCache& aCache, qvuint64 aFirst, qvuint64 aBudget) const;
    bool ElapsedTicks(uint32& aTicks) const;
    void SetDurationMs(qvMediaInfo* aInfo, uint32 aTicks) const;
    static void SetClassName(qvMediaInfo* aInfo);

    std::vector<Stream> mStreams;
};
