/*
 * Turns a DVB service information string into UTF-8 text. The leading bytes are examined first to
 * choose a character table and to learn how many of them are selector rather than text. The
 * remainder then goes to one of three decoders, or is appended directly when it is already UTF-8,
 * and the result is trimmed. Nothing is kept between calls, and bytes with no mapping are left out
 * instead of failing the whole string.
 */
#include "mpeg/ts/qvDVBText.h"

#include <cstring>

namespace {

// kUnsupported is still decoded: it goes through the single-byte decoder, where ASCII and line
// breaks survive and the upper half is dropped.
enum class Table { k6937, kLatin1, kCyrillic, kTurkish, kLatin9, kUCS2, kUTF8, kUnsupported };

// ISO/IEC 6937 0xA0-0xFF; 0 marks the non-spacing diacritics (0xC1-0xCF)
// and unassigned codes.
constexpr uint16 s6937High[96] = {
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x0024, 0x00A5, 0x0023, 0x00A7,  // A0
    0x00A4, 0x2018, 0x201C, 0x00AB, 0x2190, 0x2191, 0x2192, 0x2193,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00D7, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00F7, 0x2019, 0x201D, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0,      0,      0,      0,      0,      0,      0,      0,       // C0
    0,      0,      0,      0,      0,      0,      0,      0,       // C8
    0x2015, 0x00B9, 0x00AE, 0x00A9, 0x2122, 0x266A, 0x00AC, 0x00A6,  // D0
    0,      0,      0,      0,      0x215B, 0x215C, 0x215D, 0x215E,  // D8
    0x2126, 0x00C6, 0x0110, 0x00AA, 0x0126, 0,      0x0132, 0x013F,  // E0
    0x0141, 0x00D8, 0x0152, 0x00BA, 0x00DE, 0x0166, 0x014A, 0x0149,  // E8
    0x0138, 0x00E6, 0x0111, 0x00F0, 0x0127, 0x0131, 0x0133, 0x0140,  // F0
    0x0142, 0x00F8, 0x0153, 0x00DF, 0x00FE, 0x0167, 0x014B, 0x00AD,  // F8
};

// A diacritic (0xC1-0xCF) and the letters it forms precomposed in Latin-1:
// mBases[i] with it is mComposed[i]; another letter keeps the combining mark.
struct Diacritic {
    uint8 mCode;
    // Appended after the letter, since Unicode puts a combining mark behind its base while ISO/IEC
    // 6937 sends the diacritic first.
    uint16 mCombining;
    const char* mBases;
    // Null when Latin-1 has no precomposed letter for this mark. Otherwise it needs one entry per
    // character of mBases, in the same order, because the position found in one indexes the other.
    const uint8* mComposed;
};

// Latin-1 values equal their Unicode code points, so one byte each is enough. The order is that of
// the base string: E, at index 1 of "AEIOUaeiou", gives 0xC8.
constexpr uint8 sGrave[] = {0xC0, 0xC8, 0xCC, 0xD2, 0xD9, 0xE0, 0xE8, 0xEC, 0xF2, 0xF9};
constexpr uint8 sAcute[] = {0xC1, 0xC9, 0xCD, 0xD3, 0xDA, 0xDD, 0xE1, 0xE9, 0xED, 0xF3, 0xFA, 0xFD};
constexpr uint8 sCircumflex[] = {0xC2, 0xCA, 0xCE, 0xD4, 0xDB, 0xE2, 0xEA, 0xEE, 0xF4, 0xFB};
constexpr uint8 sTilde[] = {0xC3, 0xD1, 0xD5, 0xE3, 0xF1, 0xF5};
// Only the small y is here: its capital form is U+0178, outside Latin-1, so a capital Y gets the
// combining mark instead.
constexpr uint8 sDiaeresis[] = {0xC4, 0xCB, 0xCF, 0xD6, 0xDC, 0xE4, 0xEB, 0xEF, 0xF6, 0xFC, 0xFF};
constexpr uint8 sRing[] = {0xC5, 0xE5};
constexpr uint8 sCedilla[] = {0xC7, 0xE7};

// 0xC0, 0xC9 and 0xCC have no row. They are then looked up in s6937High, where their entry is 0,
// and yield no text.
constexpr Diacritic sDiacritics[] = {
    {0xC1, 0x0300, "AEIOUaeiou", sGrave},
    {0xC2, 0x0301, "AEIOUYaeiouy", sAcute},
    {0xC3, 0x0302, "AEIOUaeiou", sCircumflex},
    {0xC4, 0x0303, "ANOano", sTilde},
    {0xC5, 0x0304, "", nullptr},
    {0xC6, 0x0306, "", nullptr},
    {0xC7, 0x0307, "", nullptr},
    {0xC8, 0x0308, "AEIOUaeiouy", sDiaeresis},
    {0xCA, 0x030A, "Aa", sRing},
    {0xCB, 0x0327, "Cc", sCedilla},
    {0xCD, 0x030B, "", nullptr},
    {0xCE, 0x0328, "", nullptr},
    {0xCF, 0x030C, "", nullptr},
};

// Null tells Decode6937 that the byte stands for itself and is to be looked up in s6937High.
const Diacritic* DiacriticOf(uint8 aCode) {
    for (const Diacritic& diacritic : sDiacritics) {
        if (diacritic.mCode == aCode) return &diacritic;
    }
    return nullptr;
}

// ISO/IEC 8859-15 differs from 8859-1 in eight places.
uint32 Latin9(uint8 aByte) {
    switch (aByte) {
        case 0xA4:
            return 0x20AC;
        case 0xA6:
            return 0x0160;
        case 0xA8:
            return 0x0161;
        case 0xB4:
            return 0x017D;
        case 0xB8:
            return 0x017E;
        case 0xBC:
            return 0x0152;
        case 0xBD:
            return 0x0153;
        case 0xBE:
            return 0x0178;
        default:
            return aByte;
    }
}

// ISO/IEC 8859-9 differs from 8859-1 in six places.
uint32 Turkish(uint8 aByte) {
    switch (aByte) {
        case 0xD0:
            return 0x011E;
        case 0xDD:
            return 0x0130;
        case 0xDE:
            return 0x015E;
        case 0xF0:
            return 0x011F;
        case 0xFD:
            return 0x0131;
        case 0xFE:
            return 0x015F;
        default:
            return aByte;
    }
}

// ISO/IEC 8859-5: Cyrillic from 0xA1 on, in the order of U+0401 on.
uint32 Cyrillic(uint8 aByte) {
    if (aByte < 0xA1) return aByte;
    // Three codes break the run and must be tested before the formula: the soft hyphen, the numero
    // sign and the section sign. For the rest, 0xB0 gives 0x0400 + 0x10 = U+0410.
    if (aByte == 0xAD) return 0x00AD;
    if (aByte == 0xF0) return 0x2116;
    if (aByte == 0xFD) return 0x00A7;
    return 0x0400 + (aByte - 0xA0);
}

// The table the first bytes select (EN 300 468 Annex A.2) and how many
// bytes the selection takes.
Table Select(const uint8* aData, uint32 aLength, uint32& aSkip) {
    aSkip = 0;
    // A first byte of 0x20 or more is already text, so nothing is skipped and the default table
    // applies.
    if (aLength == 0 || aData[0] >= 0x20) return Table::k6937;
    aSkip = 1;
    switch (aData[0]) {
        case 0x01:
            return Table::kCyrillic;
        case 0x05:
            return Table::kTurkish;
        case 0x0B:
            return Table::kLatin9;
        case 0x11:
            return Table::kUCS2;
        case 0x15:
            return Table::kUTF8;
        case 0x10: {
            // Set before the length test, so a selector cut short reports more bytes than there
            // are and the caller returns an empty string.
            aSkip = 3;
            if (aLength < 3 || aData[1] != 0) return Table::kUnsupported;
            switch (aData[2]) {
                case 0x01:
                    return Table::kLatin1;
                case 0x05:
                    return Table::kCyrillic;
                case 0x09:
                    return Table::kTurkish;
                case 0x0F:
                    return Table::kLatin9;
                default:
                    return Table::kUnsupported;
            }
        }
        case 0x1F:
            // The byte after 0x1F belongs to the selector and must not be decoded as text.
            aSkip = 2;
            return Table::kUnsupported;
        default:
            return Table::kUnsupported;
    }
}

// The control codes of the single-byte tables (A.1): 0x8A is a line break,
// the others (emphasis on and off, reserved) are no text.
bool IsControl(uint32 aCode, qvCString& aOut) {
    // True means the code is dealt with, line break included, and the caller must not emit it
    // again.
    if (aCode < 0x80 || aCode > 0x9F) return false;
    if (aCode == 0x8A) aOut += '\n';
    return true;
}

void Decode6937(const uint8* aData, uint32 aLength, qvCString& aOut) {
    for (uint32 i = 0; i < aLength; ++i) {
        uint8 byte = aData[i];
        if (IsControl(byte, aOut) || byte < 0x20) continue;
        if (byte < 0x80) {
            aOut += static_cast<char>(byte);
            continue;
        }
        if (byte < 0xA0) continue;
        // A diacritic without a letter in 0x20-0x7F after it is dropped alone; the byte that
        // follows is then decoded by itself.
        const Diacritic* diacritic = DiacriticOf(byte);
        if (!diacritic) {
            if (s6937High[byte - 0xA0]) aOut.AppendCodePoint(s6937High[byte - 0xA0]);
            continue;
        }
        // The diacritic marks the letter that follows it.
        if (i + 1 >= aLength || aData[i + 1] < 0x20 || aData[i + 1] >= 0x80) continue;
        // Advancing i consumes the letter, which would otherwise be emitted twice. For 0xC8 0x75,
        // u is at index 9 of the diaeresis bases, and sDiaeresis[9] is 0xFC, U+00FC.
        char letter = static_cast<char>(aData[++i]);
        const char* at = diacritic->mComposed ? std::strchr(diacritic->mBases, letter) : nullptr;
        if (at && *at) {
            aOut.AppendCodePoint(diacritic->mComposed[at - diacritic->mBases]);
        } else {
            aOut += letter;
            // For example 0xCF 0x73 becomes s followed by U+030C.
            aOut.AppendCodePoint(diacritic->mCombining);
        }
    }
}

void DecodeSingleByte(Table aTable, const uint8* aData, uint32 aLength, qvCString& aOut) {
    for (uint32 i = 0; i < aLength; ++i) {
        uint8 byte = aData[i];
        if (IsControl(byte, aOut) || byte < 0x20) continue;
        if (byte < 0x80) {
            aOut += static_cast<char>(byte);
        } else if (aTable == Table::kLatin1) {
            // No lookup is needed, as Latin-1 bytes from 0xA0 are their own code points.
            aOut.AppendCodePoint(byte);
        } else if (aTable == Table::kLatin9) {
            aOut.AppendCodePoint(Latin9(byte));
        } else if (aTable == Table::kTurkish) {
            aOut.AppendCodePoint(Turkish(byte));
        } else if (aTable == Table::kCyrillic) {
            aOut.AppendCodePoint(Cyrillic(byte));
        }
    }
}

void DecodeUCS2(const uint8* aData, uint32 aLength, qvCString& aOut) {
    // Units are two bytes, high byte first; an odd byte at the end is ignored.
    for (uint32 i = 0; i + 1 < aLength; i += 2) {
        uint32 unit = static_cast<uint32>(aData[i]) << 8 | aData[i + 1];
        // The control codes of A.1 at 0xE080-0xE09F; surrogates are no BMP text.
        if (unit >= 0xE080 && unit <= 0xE09F) {
            if (unit == 0xE08A) aOut += '\n';
            continue;
        }
        if (unit < 0x20 || (unit >= 0xD800 && unit <= 0xDFFF)) continue;
        aOut.AppendCodePoint(unit);
    }
}

}  // namespace

// Null data, or a selector with no text behind it, gives an empty string. qvDVBSI takes an empty
// service name as not found and goes on looking.
qvCString qvDVBText_ToUTF8(const uint8* aData, uint32 aLength) {
    qvCString out;
    if (!aData) return out;
    uint32 skip = 0;
    Table table = Select(aData, aLength, skip);
    // Keeps the unsigned subtraction below from wrapping: a lone 0x10 has length 1 but a skip of
    // 3.
    if (skip > aLength) return out;
    const uint8* text = aData + skip;
    uint32 length = aLength - skip;
    switch (table) {
        case Table::k6937:
            Decode6937(text, length, out);
            break;
        case Table::kUCS2:
            DecodeUCS2(text, length, out);
            break;
        case Table::kUTF8:
            out.Append(reinterpret_cast<const char*>(text), length);
            out.ValidateUTF8();
            break;
        // Latin-1, Latin-9, Turkish, Cyrillic and kUnsupported all end here; a new multi-byte
        // table needs its own case above.
        default:
            DecodeSingleByte(table, text, length, out);
            break;
    }
    out.TrimLeftRight();
    return out;
}
