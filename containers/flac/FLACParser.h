// Native FLAC files (FLAC format, "fLaC" and metadata blocks): STREAMINFO,
// the Vorbis comments, a front cover's location and an estimated bit rate.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class qvBlockCache;

enum {
    FLAC_BLOCK_TYPE_STREAMINFO = 0,
    FLAC_BLOCK_TYPE_PADDING = 1,
    FLAC_BLOCK_TYPE_APPLICATION = 2,
    FLAC_BLOCK_TYPE_SEEKTABLE = 3,
    FLAC_BLOCK_TYPE_VORBIS_COMMENT = 4,
    FLAC_BLOCK_TYPE_CUESHEET = 5,
    FLAC_BLOCK_TYPE_PICTURE = 6,
};

enum {
    FLAC_IMAGE_TYPE_OTHER = 0,
    FLAC_IMAGE_TYPE_COVER_FRONT = 3,
    FLAC_IMAGE_TYPE_PUBLISHER_LOGO = 20,
};

class QV_EXPORT FLACParser : public qvMediaParser {
  public:
    explicit FLACParser(qvPropertyList* aProperties);
    ~FLACParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);

  private:
    // The block at aOffset; *aPosition gets where the walk stands after it.
    // True when another block follows.
    bool ReadMetaDataBlock(qvBlockCache& aCache, qvMediaInfo* aInfo, qvuint64 aOffset,
                           qvuint64* aPosition);
    bool ReadStreamInfo(qvBlockCache& aCache, qvMediaInfo* aInfo, qvuint64 aOffset, uint32 aLength);
    bool ReadPicture(qvBlockCache& aCache, qvMediaInfo* aInfo, qvuint64 aOffset, uint32 aLength);
};
