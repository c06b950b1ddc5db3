/*
 * Converts ISO 8859-1 and UTF-16 text to UTF-8 by appending one code point at a time to a
 * qvCString. The functions that return char* run the same conversions and then copy the result to
 * the heap through ToHeap, giving NULL when that allocation fails. UTF-16 units are put together
 * from single bytes, so the input needs no alignment.
 */
#include "platform/util/qvUTF.h"

#include <cstring>

#include "platform/util/qvMemory.h"

namespace {

char* ToHeap(const qvCString& aText) {
    char* out = static_cast<char*>(qvMalloc(aText.Length() + 1));
    if (!out) return nullptr;
    // The extra byte copies the terminating zero.
    std::memcpy(out, aText.CStr(), aText.Length() + 1);
    return out;
}

}  // namespace

size_t qvStrLen_UTF16_Unaligned(const char* aText, size_t aMaxSize) {
    if (!aText) return 0;
    size_t at = 0;
    while (at + 1 < aMaxSize) {
        if (aText[at] == 0 && aText[at + 1] == 0) return at;
        // Steps of two keep zeros of neighbouring units apart: in 61 00 00 62 the zeros at offsets
        // 1 and 2 do not end the text.
        at += 2;
    }
    return at;
}

qvCString qvUTF_ISO88591ToCString(const char* aText, size_t aSize) {
    qvCString out;
    if (!aText) return out;
    // Latin-1 byte values equal their code points; the unsigned cast keeps 0xE9 from turning
    // negative.
    for (size_t i = 0; i < aSize && aText[i] != 0; ++i)
        out.AppendCodePoint(static_cast<unsigned char>(aText[i]));
    return out;
}

qvCString qvUTF_UTF16ToCString(const char* aText, size_t aSize, bool afBigEndian) {
    qvCString out;
    if (!aText) return out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(aText);
    // An odd last byte is dropped.
    size_t units = aSize / 2;
    for (size_t i = 0; i < units; ++i) {
        uint32 unit = afBigEndian ? (p[2 * i] << 8) | p[2 * i + 1] : p[2 * i] | (p[2 * i + 1] << 8);
        if (unit == 0) break;
        // The i + 1 test keeps the read of the second half inside the input.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            uint32 low = afBigEndian ? (p[2 * i + 2] << 8) | p[2 * i + 3]
                                     : p[2 * i + 2] | (p[2 * i + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra ++i then consumes
                // the second half.
                out.AppendCodePoint(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        out.AppendCodePoint(unit);  // a lone surrogate becomes U+FFFD
    }
    return out;
}

qvCString qvUTF_UTF16BOMToCString(const char* aText, size_t aSize) {
    if (!aText) return qvCString();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(aText);
    // The mark is skipped so that it does not show up in the converted text.
    if (aSize >= 2 && p[0] == 0xFE && p[1] == 0xFF)
        return qvUTF_UTF16ToCString(aText + 2, aSize - 2, true);
    if (aSize >= 2 && p[0] == 0xFF && p[1] == 0xFE)
        return qvUTF_UTF16ToCString(aText + 2, aSize - 2, false);
    return qvUTF_UTF16ToCString(aText, aSize, false);
}

char* qvUTF_ISO88591ToUTF8(const char* aText, size_t aSize) {
    return ToHeap(qvUTF_ISO88591ToCString(aText, aSize));
}

char* qvUTF_UTF16BOMToUTF8(const char* aText, size_t aSize) {
    return ToHeap(qvUTF_UTF16BOMToCString(aText, aSize));
}

char* qvUTF_UTF16BEToUTF8(const char* aText, size_t aSize) {
    return ToHeap(qvUTF_UTF16ToCString(aText, aSize, true));
}

char* qvUTF_UTF16LEToUTF8(const char* aText, size_t aSize) {
    return ToHeap(qvUTF_UTF16ToCString(aText, aSize, false));
}
