// ASF files (WMA audio, WMV video): the header is read into one buffer and
// each object the record needs is located by a search for its GUID, then
// decoded at fixed distances from the match through a cursor cut to the
// object. Duration, title and author, the first audio and video stream,
// bit rates and frame rate, the extended content description attributes
// (album, genre, track, disc, year, cover picture), the content-protection
// markers, and the WMA/WMV DLNA profiles with their "WMDRM_" variants.
#pragma once

#include "frame/qvByteCursor.h"
#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

#define kqvProperty_WMDRMN "WMDRMN"

struct qvAsfGuid;

class QV_EXPORT WMParser : public qvMediaParser {
  public:
    // The first read: the header of nearly every file, in one call.
    static constexpr uint32 kHeadReadSize = 16384;
    // A header object larger than this (a cover picture of a megabyte) is
    // read in part; objects past the buffer are missed.
    static constexpr uint32 kMaxHeaderRead = 1024 * 1024;
    // GUID searches end this many bytes before the buffer's end, so the
    // fixed fields after a match are always inside the buffer; a buffer
    // smaller than this is no ASF file.
    static constexpr uint32 kSearchTail = 128;
    // The header object's size counts its own bytes; the data object's
    // 24-byte object header that follows is read with it.
    static constexpr uint32 kDataObjectHeaderSize = 24;

    explicit WMParser(qvPropertyList* aProperties);
    ~WMParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);

    // Decodes a header buffer whose first byte is the file's first byte; a
    // new record, or NULL when it holds no ASF header.
    using qvMediaParser::Read;
    qvMediaInfo* Read(const qvByteCursor& aBuffer);

    bool SupportsWMDRMND() const { return mfSupportWMDRMND; }

    // Positions, limits and lengths below are relative to aBuffer's start.
    // The UTF-16LE text of at most aLength bytes at aOffset, ending at a zero
    // unit; empty unless aLength is not 0 and aOffset + aLength < aLimit.
    static qvCString GetUnicodeString(const qvByteCursor& aBuffer, uint32 aLimit, uint32 aOffset,
                                      uint32 aLength);
    // The bytes up to the first zero or aLength, with the same bound.
    static qvCString GetAsciiString(const qvByteCursor& aBuffer, uint32 aLimit, uint32 aOffset,
                                    uint32 aLength);
    // Attribute type 0: the text as a decimal number; type 3: the 32-bit
    // number cut to 16 bits; 0 otherwise or when it is not a number.
    static uint16 GetTrackNumber(const qvByteCursor& aBuffer, uint32 aLimit, uint32 aOffset,
                                 uint32 aLength, uint16 aType);
    // "disc/discs" text: the disc, or 0 when it is not a number or exceeds
    // the count.
    static uint16 GetDiscNumber(const qvByteCursor& aBuffer, uint32 aLimit, uint32 aOffset,
                                uint32 aLength);

  private:
    // True when the 16 bytes at aPosition of aBuffer are aGuid.
    static bool FindSignature(const qvByteCursor& aBuffer, uint32 aPosition,
                              const qvAsfGuid& aGuid);

    bool mfSupportWMDRMND = true;
};
