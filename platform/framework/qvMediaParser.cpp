/*
 * Gives file parsers their shared defaults, chiefly a ParseFromStream that gathers one block from
 * the start of a stream and one from its end and passes both to the virtual Read. The base Read
 * recognises nothing, so a parser relying on this path overrides it. Buffers allocated here die on
 * return, so a record must not point into them.
 */
#include "platform/framework/qvMediaParser.h"

#include <new>

#include "platform/framework/qvFrameworkNames.h"
#include "platform/util/qvDataBuffer.h"

qvMediaParser::qvMediaParser(const char* aType, qvPropertyList* aProperties, bool afMayHavePicture)
    : mType(aType), mProperties(aProperties), mfMayHavePicture(afMayHavePicture) {}

bool qvMediaParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    (void)aInfo;
    return false;
}

qvCString qvMediaParser::GetDLNAInfo() {
    return qvCString();
}

uint32 qvMediaParser::GetSpecsLevel() const {
    uint32 level = qvPropertyList_Get_uint32(mProperties, kProperty_Parser_SpecsLevel);
    // Levels index tables sized kProperty_Parser_SpecsLevel_Count: never go past the last.
    return level >= kProperty_Parser_SpecsLevel_Count ? kProperty_Parser_SpecsLevel_Count - 1
                                                      : level;
}

qvMediaInfo* qvMediaParser::ParseFromStream(qvMediaParserStream& aStream, uint32 aHeadSize,
                                            uint32 aTailSize) {
    qvuint64 size = aStream.GetMediaSize();
    // Cut before allocating: for a 1000-byte file, requests of 4096 and 4096 both become 1000, and
    // the two blocks overlap completely.
    if (size != 0 && aHeadSize > size) aHeadSize = static_cast<uint32>(size);
    if (size != 0 && aTailSize > size) aTailSize = static_cast<uint32>(size);
    // A head the stream holds already (the registry's head block) is looked
    // at where it lies, not copied.
    uint32 headRead = aHeadSize;
    const uint8* held = aHeadSize ? aStream.HeldBytes(0, &headRead) : nullptr;
    qvDataBuffer head(held ? 0 : aHeadSize);
    if (!held) {
        // HeldBytes received this count by pointer, so the request is restored before reading.
        headRead = aHeadSize;
        // A short head is accepted here; only a failed read or allocation gives up.
        if (!head.IsValid() || !aStream.ReadFrom(0, &headRead, head.GetData())) return nullptr;
    }
    if (headRead == 0) return nullptr;
    qvDataBuffer tail(aTailSize);
    uint32 tailRead = 0;
    // The tail is optional: if it cannot be read, tailRead stays 0 and parsing continues with the
    // head.
    if (aTailSize != 0 && size != 0 && tail.IsValid() &&
        aStream.ReadFromEnd(aTailSize, reinterpret_cast<char*>(tail.GetData())))
        tailRead = aTailSize;
    return Read(held ? held : head.GetData(), headRead, tail.GetData(), tailRead, size);
}

qvMediaInfo* qvMediaParser::Read(const uint8* aHead, uint32 aHeadSize, const uint8* aTail,
                                 uint32 aTailSize, qvuint64 aMediaSize) {
    (void)aHead;
    (void)aHeadSize;
    (void)aTail;
    (void)aTailSize;
    (void)aMediaSize;
    return nullptr;
}
