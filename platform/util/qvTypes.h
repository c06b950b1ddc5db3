// Fixed-width names used across the library. Offsets and sizes in files are
// always qvuint64: size_t and long are 32 bits on the ARM target.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/util/qvExport.h"

typedef uint8_t uint8;
typedef uint16_t uint16;
typedef uint32_t uint32;
typedef int8_t int8;
typedef int16_t int16;
typedef int32_t int32;
typedef uint64_t qvuint64;
typedef int64_t qvint64;

constexpr qvuint64 kqvuint64_Max = UINT64_MAX;

// Parses decimal text into a 64-bit value; gives aDefault when the text is not a number.
QV_EXPORT qvuint64 qvuint64_FromString(const char* aText, qvuint64 aDefault);
