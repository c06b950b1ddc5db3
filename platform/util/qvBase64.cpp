/*
 * Converts between bytes and Base64 text by regrouping bits, 8 to 6 when encoding and 6 to 8 when
 * decoding, into buffers allocated with qvMalloc.
 */
#include "platform/util/qvBase64.h"

#include "platform/util/qvMemory.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

char* qvBase64_Encode(const uint8* aData, size_t aSize) {
    if (!aData && aSize) return nullptr;
    // Keeps the output size and its terminator from overflowing size_t.
    if (aSize > (SIZE_MAX - 1) / 4 * 3 - 3) return nullptr;
    size_t outSize = (aSize + 2) / 3 * 4;
    char* out = static_cast<char*>(qvMalloc(outSize + 1));
    if (!out) return nullptr;
    size_t o = 0;
    for (size_t i = 0; i < aSize; i += 3) {
        // Three bytes form 24 bits, cut into four 6-bit indexes. Missing bytes count as zero and
        // their characters become '=': the single byte 0x4D gives "TQ==".
        uint32 chunk = static_cast<uint32>(aData[i]) << 16;
        if (i + 1 < aSize) chunk |= static_cast<uint32>(aData[i + 1]) << 8;
        if (i + 2 < aSize) chunk |= aData[i + 2];
        out[o++] = kAlphabet[(chunk >> 18) & 63];
        out[o++] = kAlphabet[(chunk >> 12) & 63];
        out[o++] = i + 1 < aSize ? kAlphabet[(chunk >> 6) & 63] : '=';
        out[o++] = i + 2 < aSize ? kAlphabet[chunk & 63] : '=';
    }
    out[o] = '\0';
    return out;
}

uint8* qvBase64_Decode(const char* aText, size_t aLength, size_t* aOutSize) {
    if (aOutSize) *aOutSize = 0;
    if (!aText) return nullptr;
    // The division rounds down, so the extra 3 bytes cover an unpadded tail: 7 characters need 5
    // bytes and get 6.
    uint8* out = static_cast<uint8*>(qvMalloc(aLength / 4 * 3 + 3));
    if (!out) return nullptr;
    size_t o = 0;
    uint32 chunk = 0;
    int bits = 0;
    bool padding = false;
    for (size_t i = 0; i < aLength; ++i) {
        char c = aText[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        int v = Value(c);
        // After the first '=' only blanks, line ends and more '=' may follow.
        if (v < 0 || padding) {
            qvFree(out);
            return nullptr;
        }
        chunk = (chunk << 6) | static_cast<uint32>(v);
        bits += 6;
        // "TQ" gives 19 and 16, 12 bits in all; the top 8 make 0x4D and the last 4 are never
        // written.
        if (bits >= 8) {
            bits -= 8;
            out[o++] = static_cast<uint8>((chunk >> bits) & 0xFF);
        }
    }
    if (aOutSize) *aOutSize = o;
    return out;
}
