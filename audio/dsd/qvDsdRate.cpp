/*
 * Names a rate as a whole multiple of 44100, tried first, or of 48000.
 */
#include "audio/dsd/qvDsdRate.h"

qvCString qvDsd_RateName(const char* aPrefix, uint32 aRate) {
    for (uint32 base : {44100u, 48000u}) {
        if (aRate != 0 && aRate % base == 0)
            return qvCString::Format("%s%u", aPrefix, static_cast<unsigned>(aRate / base));
    }
    return aPrefix;
}
