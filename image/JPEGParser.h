// JPEG pictures: frame size and sample precision from the start-of-frame
// segment, artist, date of capture and the thumbnail's location from the EXIF
// block of an APP1 segment, and the JPEG_SM / JPEG_MED / JPEG_LRG profiles.
// Stereo (JPS) and multi-picture (MPO) files are read the same way and differ
// only in MIME type; the caller picks the parser, the file does not.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT JPEGParserGeneric : public qvMediaParser {
  public:
    JPEGParserGeneric(const char* aType, qvPropertyList* aProperties);
    ~JPEGParserGeneric() override = default;

    // The generic class: the record without "mt" and "dl", or NULL. A
    // subclass: "mt" set to its MIME type, and its profile.
    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    // The profile by frame size; false without a size (and, in a subclass,
    // for a record of another MIME type).
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);

  protected:
    JPEGParserGeneric(const char* aType, const char* aMimeType, qvPropertyList* aProperties);

  private:
    const char* mMimeType;  // NULL in the generic class
};

// The three parsers the framework chooses among; they differ only in type
// name and MIME type.
class QV_EXPORT JPEGParser : public JPEGParserGeneric {
  public:
    explicit JPEGParser(qvPropertyList* aProperties);
};

class QV_EXPORT JPSParser : public JPEGParserGeneric {
  public:
    explicit JPSParser(qvPropertyList* aProperties);
};

class QV_EXPORT MPOParser : public JPEGParserGeneric {
  public:
    explicit MPOParser(qvPropertyList* aProperties);
};
