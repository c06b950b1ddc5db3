// Names of one-bit (DSD) sample rates: the multiple of 44.1 kHz (or of 48 kHz
// for rates of that family), "DSD64" for 2.8224 MHz.
#pragma once

#include "platform/util/qvCString.h"

// aPrefix ("DSD", or "DST" for compressed DSDIFF sound) and the multiple;
// the prefix alone for a rate of neither family.
qvCString qvDsd_RateName(const char* aPrefix, uint32 aRate);
