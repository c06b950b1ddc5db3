// Text converters into newly allocated, NUL-terminated UTF-8 (release with
// qvFree). Malformed input never fails: bad units become U+FFFD. The input is
// read up to aSize bytes or its terminating zero, whichever comes first.
#pragma once

#include "platform/util/qvCString.h"
#include "platform/util/qvExport.h"

QV_EXPORT char* qvUTF_ISO88591ToUTF8(const char* aText, size_t aSize);
// Byte-order mark FF FE (little-endian) or FE FF (big-endian); without one
// the text is taken as little-endian.
QV_EXPORT char* qvUTF_UTF16BOMToUTF8(const char* aText, size_t aSize);
QV_EXPORT char* qvUTF_UTF16BEToUTF8(const char* aText, size_t aSize);
QV_EXPORT char* qvUTF_UTF16LEToUTF8(const char* aText, size_t aSize);

// The same conversions into a qvCString.
QV_EXPORT qvCString qvUTF_ISO88591ToCString(const char* aText, size_t aSize);
QV_EXPORT qvCString qvUTF_UTF16ToCString(const char* aText, size_t aSize, bool afBigEndian);
QV_EXPORT qvCString qvUTF_UTF16BOMToCString(const char* aText, size_t aSize);

// Bytes before the first pair of zero bytes at an even offset, within aMaxSize
// (aMaxSize - aMaxSize % 2 when no terminator is found). Never reads past aMaxSize.
QV_EXPORT size_t qvStrLen_UTF16_Unaligned(const char* aText, size_t aMaxSize);
