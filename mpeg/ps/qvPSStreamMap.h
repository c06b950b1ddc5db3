// The program stream map of ISO/IEC 13818-1 2.5.4: the stream_type that a
// program stream gives each elementary stream id, for the ids whose coding
// the id alone does not tell (an MPEG video stream id may carry H.265).
#pragma once

#include "frame/qvByteCursor.h"

class qvPSStreamMap {
  public:
    // The most entries kept: a program stream has no more streams read.
    static constexpr uint32 kMaxEntries = 16;

    // aBody is the map after its packet_start_code_prefix, map_stream_id
    // and program_stream_map_length. False, keeping what was known, when the
    // fixed fields or the lengths do not fit.
    bool Read(qvByteCursor aBody);

    // The stream_type of aStreamId, or 0 when the map does not list it.
    uint32 StreamType(uint32 aStreamId) const;

  private:
    uint8 mIds[kMaxEntries] = {};
    uint8 mTypes[kMaxEntries] = {};
    uint32 mCount = 0;
};
