// DVB service information seen while a transport stream's start is read
// (ETSI EN 300 468): the service name from the Service Description Table
// (PID 0x11) and the present event's title and short description from the
// Event Information Table, present/following (PID 0x12); for ATSC, the
// channel's short name from the Virtual Channel Table (ATSC A/65, PID
// 0x1FFB) when no SDT names the service. Sections are
// gathered from the packets the parser reads anyway; nothing is read for
// them.
#pragma once

#include <vector>

#include "frame/qvByteCursor.h"
#include "platform/framework/qvMediaInfo.h"

class qvDVBSI {
  public:
    // One packet's payload (after any adaptation field); afStart is the
    // packet's payload_unit_start_indicator. Packets of other PIDs are
    // ignored.
    void OnPacket(uint16 aPID, bool afStart, qvByteCursor aPayload);

    // "sv", "et", "ed" when found, and the event title as "ti" when the
    // record has no title.
    void WriteRecord(qvMediaInfo* aInfo) const;

    const qvCString& ServiceName() const { return mServiceName; }
    const qvCString& EventTitle() const { return mEventTitle; }
    const qvCString& EventText() const { return mEventText; }

  private:
    // A section gathered over the packets of one PID.
    struct Assembly {
        std::vector<uint8> mBytes;
        uint32 mWanted = 0;  // 0: waiting for a section start
    };

    void Gather(Assembly& aAssembly, uint16 aPID, bool afStart, qvByteCursor aPayload);
    static void Append(Assembly& aAssembly, const qvByteCursor& aPayload, size_t aCount);
    // Each section is a cursor cut to its section_length.
    void OnSection(uint16 aPID, qvByteCursor aSection);
    void OnSDT(qvByteCursor aSection);
    void OnEIT(qvByteCursor aSection);
    void OnVCT(qvByteCursor aSection);

    Assembly mSDT;
    Assembly mEIT;
    Assembly mPSIP;
    qvCString mChannelName;  // ATSC short_name
    uint32 mSections = 0;
    qvCString mServiceName;
    qvCString mEventTitle;
    qvCString mEventText;
};
