#include "misc/ELFParser.h"

#include <new>

#include "frame/qvInfoKeys.h"
#include "misc/qvSniff.h"

namespace {
const uint8 sELFSignature[] = {0x7F, 0x45, 0x4C, 0x46};
}

ELFParser::ELFParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_ELF, aProperties, false) {}

qvMediaInfo* ELFParser::Parse(qvMediaParserStream& aStream) {
    qvBlockCache cache(qvStreamWindow(aStream), sizeof sELFSignature);
    if (!qvSniff_Matches(cache, 0, sELFSignature, sizeof sELFSignature)) return nullptr;
    return new (std::nothrow) qvMediaInfo();
}

bool ELFParser::AdjustDLNAInfo(qvMediaInfo*) {
    return false;
}

qvCString ELFParser::GetDLNAInfo() {
    return qvCString();
}

qvProbeScore ELFParser::Probe(qvByteCursor aHead, qvuint64) {
    return qvSniff_HeadStartsWith(aHead, sELFSignature, sizeof sELFSignature) ? kqvProbe_Yes
                                                                              : kqvProbe_No;
}
