// Arithmetic on values read from files: 64-bit intermediates that saturate
// instead of wrapping, and one way to narrow them to the record's 32-bit keys.
#pragma once

#include "platform/util/qvTypes.h"

// The record's mark for a variable or unknown bit rate in an unsigned key.
constexpr uint32 kqvBitRate_Variable = 0xFFFFFFFFu;

// aValue, or 0xFFFFFFFF when it does not fit in 32 bits.
constexpr uint32 qvClampU32(qvuint64 aValue) {
    return aValue > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32>(aValue);
}

constexpr qvuint64 qvSatAdd64(qvuint64 aA, qvuint64 aB) {
    return aA > kqvuint64_Max - aB ? kqvuint64_Max : aA + aB;
}

constexpr qvuint64 qvSatMul64(qvuint64 aA, qvuint64 aB) {
    return (aA != 0 && aB > kqvuint64_Max / aA) ? kqvuint64_Max : aA * aB;
}

// aValue * aMul / aDiv with a 128-bit product (saturating when the quotient
// does not fit in 64 bits); 0 when aDiv is 0. Portable to 32-bit targets,
// which have no 128-bit integer type.
constexpr qvuint64 qvSatMulDiv64(qvuint64 aValue, qvuint64 aMul, qvuint64 aDiv) {
    if (aDiv == 0) return 0;
    if (aMul == 0 || aValue <= kqvuint64_Max / aMul) return aValue * aMul / aDiv;
    // The product as high:low from 32-bit halves.
    qvuint64 a0 = aValue & 0xFFFFFFFFu, a1 = aValue >> 32;
    qvuint64 b0 = aMul & 0xFFFFFFFFu, b1 = aMul >> 32;
    qvuint64 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    qvuint64 middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    qvuint64 low = (middle << 32) | (p00 & 0xFFFFFFFFu);
    qvuint64 high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
    if (high >= aDiv) return kqvuint64_Max;
    // Long division of high:low by aDiv, one bit at a time.
    qvuint64 quotient = 0, remainder = high;
    for (int bit = 63; bit >= 0; --bit) {
        bool carry = (remainder >> 63) != 0;
        remainder = (remainder << 1) | ((low >> bit) & 1);
        quotient <<= 1;
        if (carry || remainder >= aDiv) {
            remainder -= aDiv;
            quotient |= 1;
        }
    }
    return quotient;
}

constexpr uint32 qvSatMulDiv32(qvuint64 aValue, qvuint64 aMul, qvuint64 aDiv) {
    return qvClampU32(qvSatMulDiv64(aValue, aMul, aDiv));
}

// aUnits / aPerSecond seconds as milliseconds rounded to the nearest (halves
// up), saturating at 0xFFFFFFFF; 0 when aPerSecond is 0.
constexpr uint32 qvMillisecondsOf(qvuint64 aUnits, qvuint64 aPerSecond) {
    qvuint64 halves = qvSatMulDiv64(aUnits, 2000, aPerSecond);
    return qvClampU32(halves / 2 + (halves & 1));
}
