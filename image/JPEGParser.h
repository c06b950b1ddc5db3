// JPEG pictures: frame size and sample precision from the start-of-frame
// segment, artist, date of capture and the thumbnail's location from the EXIF
// block of an APP1 segment, and the JPEG_SM / JPEG_MED / JPEG_LRG profiles.
// Stereo (JPS) and multi-picture (MPO) files are read the same way and differ
// only in MIME type; the caller picks the parser, the file does not.
#pragma once

#include "platform/framework/qvMediaParser.h"

class JPEGParserGeneric : public qvMediaParser {
  public:
    JPEGParserGeneric(const char* aType, qvPropertyList* aProperties);
    ~JPEGParserGeneric() override = default;

    // The record without "mt" and "dl", or NULL.
    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    // The profile by frame size; false without a size.
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

  protected:
    qvMediaInfo* ParseAs(qvMediaParserStream& aStream, const char* aMimeType);
    bool AdjustAs(qvMediaInfo* aInfo, const char* aMimeType);
    static qvCString ProtocolInfo(const char* aMimeType);
};

class JPEGParser : public JPEGParserGeneric {
  public:
    explicit JPEGParser(qvPropertyList* aProperties);
    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;
};

class JPSParser : public JPEGParserGeneric {
  public:
    explicit JPSParser(qvPropertyList* aProperties);
    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;
};

class MPOParser : public JPEGParserGeneric {
  public:
    explicit MPOParser(qvPropertyList* aProperties);
    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;
};
