// Base of every file parser.
#pragma once

#include "platform/framework/qvMediaInfo.h"
#include "platform/framework/qvMediaParserStream.h"
#include "platform/framework/qvPropertyList.h"
#include "platform/util/qvExport.h"

class qvMediaParserManager;

class QV_EXPORT qvBaseParser {
  public:
    virtual ~qvBaseParser() = default;
};

class QV_EXPORT qvMediaParser : public qvBaseParser {
  public:
    qvMediaParser(const char* aType, qvPropertyList* aProperties, bool afMayHavePicture);
    ~qvMediaParser() override = default;

    // A new record owned by the caller, or NULL when the stream is not of this kind.
    virtual qvMediaInfo* Parse(qvMediaParserStream& aStream) = 0;
    virtual bool AdjustDLNAInfo(qvMediaInfo* aInfo);
    virtual qvCString GetDLNAInfo();
    // Reads up to aHeadSize bytes from the start and aTailSize from the end
    // (each cut to the media size when known) and hands both to Read.
    virtual qvMediaInfo* ParseFromStream(qvMediaParserStream& aStream, uint32 aHeadSize,
                                         uint32 aTailSize);
    virtual qvMediaInfo* Read(const uint8* aHead, uint32 aHeadSize, const uint8* aTail,
                              uint32 aTailSize, qvuint64 aMediaSize);

    // "ParserSpecsLevel", clamped to the highest defined level (3).
    uint32 GetSpecsLevel() const;
    qvCString GetType() const { return mType; }
    bool MayHavePicture() const { return mfMayHavePicture; }
    qvPropertyList* GetPropertyList() const { return mProperties; }
    static bool IsBigEndianPlatform() { return false; }

    void SetParserManager(qvMediaParserManager* aManager) { mManager = aManager; }
    qvMediaParserManager* GetParserManager() const { return mManager; }

  private:
    qvCString mType;
    qvPropertyList* mProperties;
    bool mfMayHavePicture;
    qvMediaParserManager* mManager = nullptr;
};
