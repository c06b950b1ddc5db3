/*
 * Implements a byte string on top of std::string, with searching, cutting, number parsing,
 * printf-style formatting and UTF-8 checking and repair. Searching and cutting count bytes, not
 * characters, so a cut can split a UTF-8 sequence. The cutting methods return new strings, while
 * the trimming, replacing and appending ones change the object itself. Searches report failure
 * with kNotFound; ToUInt32 and ToInt32 return false and leave the caller's value alone.
 */
#include "platform/util/qvCString.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A fixed set, so unlike isspace it does not depend on the locale and accepts negative char
// values.
bool IsBlank(char aChar) {
    return aChar == ' ' || aChar == '\t' || aChar == '\r' || aChar == '\n' || aChar == '\v' ||
           aChar == '\f';
}

std::string VFormat(const char* aFormat, va_list aArgs) {
    char small[256];
    va_list copy;
    // The first vsnprintf uses up its va_list, so it gets a copy and aArgs stays fresh for the
    // second pass over longer text.
    va_copy(copy, aArgs);
    int needed = std::vsnprintf(small, sizeof small, aFormat, copy);
    va_end(copy);
    if (needed < 0) return std::string();
    // needed excludes the terminator, so 255 characters still fit in small and 256 do not.
    if (static_cast<size_t>(needed) < sizeof small) return std::string(small, needed);
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), aFormat, aArgs);
    out.resize(static_cast<size_t>(needed));
    return out;
}

// Length of the valid UTF-8 sequence at aText, or 0 when it is malformed.
size_t ValidSequenceLength(const unsigned char* aText, size_t aLeft) {
    unsigned char lead = aText[0];
    if (lead < 0x80) return 1;
    size_t length;
    uint32 min;
    uint32 cp;
    // The lead byte gives the length, the first payload bits and the smallest code point that
    // needs this length.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        min = 0x80;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        min = 0x800;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        min = 0x10000;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed, and this check keeps the loop inside
    // the buffer.
    if (aLeft < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((aText[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (aText[i] & 0x3F);
    }
    // Rejects overlong forms, such as C0 80 for 0, values beyond Unicode and UTF-16 surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

qvCString& qvCString::operator+=(const qvCString& aOther) {
    mText += aOther.mText;
    return *this;
}

qvCString& qvCString::operator+=(const char* aOther) {
    if (aOther) mText += aOther;
    return *this;
}

qvCString& qvCString::operator+=(char aChar) {
    mText += aChar;
    return *this;
}

qvCString qvCString::operator+(const qvCString& aOther) const {
    return qvCString(mText + aOther.mText);
}

// Takes exactly aLength bytes, so the text need not be terminated and may contain NUL.
void qvCString::Append(const char* aText, size_t aLength) {
    if (aText) mText.append(aText, aLength);
}

void qvCString::AppendCodePoint(uint32 aCodePoint) {
    // Values with no valid UTF-8 form become U+FFFD, so this method adds only well-formed
    // sequences.
    if (aCodePoint > 0x10FFFF || (aCodePoint >= 0xD800 && aCodePoint <= 0xDFFF))
        aCodePoint = 0xFFFD;
    if (aCodePoint < 0x80) {
        mText += static_cast<char>(aCodePoint);
    } else if (aCodePoint < 0x800) {
        mText += static_cast<char>(0xC0 | (aCodePoint >> 6));
        mText += static_cast<char>(0x80 | (aCodePoint & 0x3F));
    } else if (aCodePoint < 0x10000) {
        // U+20AC becomes E2 82 AC: 4 bits in the lead byte, then two groups of 6.
        mText += static_cast<char>(0xE0 | (aCodePoint >> 12));
        mText += static_cast<char>(0x80 | ((aCodePoint >> 6) & 0x3F));
        mText += static_cast<char>(0x80 | (aCodePoint & 0x3F));
    } else {
        mText += static_cast<char>(0xF0 | (aCodePoint >> 18));
        mText += static_cast<char>(0x80 | ((aCodePoint >> 12) & 0x3F));
        mText += static_cast<char>(0x80 | ((aCodePoint >> 6) & 0x3F));
        mText += static_cast<char>(0x80 | (aCodePoint & 0x3F));
    }
}

bool qvCString::EqualsNoCase(const char* aOther) const {
    // NULL matches the empty string only.
    if (!aOther) return mText.empty();
    size_t length = std::strlen(aOther);
    if (length != mText.size()) return false;
    for (size_t i = 0; i < length; ++i) {
        // tolower needs an unsigned char value; other negative values than EOF are undefined
        // behaviour.
        if (std::tolower(static_cast<unsigned char>(mText[i])) !=
            std::tolower(static_cast<unsigned char>(aOther[i])))
            return false;
    }
    return true;
}

bool qvCString::StartsWith(const char* aPrefix) const {
    size_t length = aPrefix ? std::strlen(aPrefix) : 0;
    return mText.compare(0, length, aPrefix ? aPrefix : "") == 0 && mText.size() >= length;
}

bool qvCString::EndsWith(const char* aSuffix) const {
    size_t length = aSuffix ? std::strlen(aSuffix) : 0;
    // The size test comes first because the subtraction would wrap for a suffix longer than the
    // text.
    return mText.size() >= length && mText.compare(mText.size() - length, length, aSuffix) == 0;
}

int qvCString::Find(const char* aNeedle, size_t aStart) const {
    if (!aNeedle) return kNotFound;
    size_t at = mText.find(aNeedle, aStart);
    // Positions are returned as int, so a match beyond INT_MAX is reported as not found.
    return at == std::string::npos || at > INT_MAX ? kNotFound : static_cast<int>(at);
}

int qvCString::Find(char aChar, size_t aStart) const {
    size_t at = mText.find(aChar, aStart);
    return at == std::string::npos || at > INT_MAX ? kNotFound : static_cast<int>(at);
}

int qvCString::FindLast(char aChar) const {
    size_t at = mText.rfind(aChar);
    return at == std::string::npos || at > INT_MAX ? kNotFound : static_cast<int>(at);
}

// Without a separator, BeforeFirst and AfterLast give the whole text, AfterFirst and BeforeLast an
// empty one. For "a.b.c" and '.', they give "a", "c", "b.c" and "a.b" in that order.
qvCString qvCString::BeforeFirst(char aSeparator) const {
    size_t at = mText.find(aSeparator);
    return at == std::string::npos ? *this : qvCString(mText.substr(0, at));
}

qvCString qvCString::BeforeFirst(const char* aSeparator) const {
    size_t at = aSeparator ? mText.find(aSeparator) : std::string::npos;
    return at == std::string::npos ? *this : qvCString(mText.substr(0, at));
}

qvCString qvCString::AfterFirst(char aSeparator) const {
    size_t at = mText.find(aSeparator);
    return at == std::string::npos ? qvCString() : qvCString(mText.substr(at + 1));
}

qvCString qvCString::AfterFirst(const char* aSeparator) const {
    size_t at = aSeparator ? mText.find(aSeparator) : std::string::npos;
    // Skips the whole separator: "key::value" cut at "::" gives "value".
    return at == std::string::npos ? qvCString()
                                   : qvCString(mText.substr(at + std::strlen(aSeparator)));
}

qvCString qvCString::BeforeLast(char aSeparator) const {
    size_t at = mText.rfind(aSeparator);
    return at == std::string::npos ? qvCString() : qvCString(mText.substr(0, at));
}

qvCString qvCString::AfterLast(char aSeparator) const {
    size_t at = mText.rfind(aSeparator);
    return at == std::string::npos ? *this : qvCString(mText.substr(at + 1));
}

qvCString qvCString::Left(size_t aCount) const {
    return qvCString(mText.substr(0, aCount));
}

qvCString qvCString::Right(size_t aCount) const {
    // Handling large counts first keeps the subtraction from wrapping.
    return aCount >= mText.size() ? *this : qvCString(mText.substr(mText.size() - aCount));
}

qvCString qvCString::Mid(size_t aStart, size_t aCount) const {
    // substr throws when the start lies past the end, so that case is answered with an empty
    // string.
    return aStart >= mText.size() ? qvCString() : qvCString(mText.substr(aStart, aCount));
}

qvCString qvCString::Upper() const {
    std::string out(mText);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return qvCString(out);
}

qvCString qvCString::Lower() const {
    std::string out(mText);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return qvCString(out);
}

qvCString& qvCString::Trim() {
    while (!mText.empty() && IsBlank(mText.back())) mText.pop_back();
    return *this;
}

qvCString& qvCString::TrimLeftRight() {
    // The end is trimmed first, so a text of blanks only is already empty when the front is
    // scanned.
    Trim();
    size_t first = 0;
    while (first < mText.size() && IsBlank(mText[first])) ++first;
    mText.erase(0, first);
    return *this;
}

void qvCString::Replace(const char* aFrom, const char* aTo) {
    // An empty aFrom would match at every position and the loop would never finish.
    if (!aFrom || !*aFrom) return;
    std::string to = aTo ? aTo : "";
    size_t fromLength = std::strlen(aFrom);
    size_t at = 0;
    while ((at = mText.find(aFrom, at)) != std::string::npos) {
        mText.replace(at, fromLength, to);
        // Steps over the inserted text, so replacing "a" with "aa" ends and doubles each "a" just
        // once.
        at += to.size();
    }
}

bool qvCString::ToUInt32(uint32& aValue) const {
    qvCString text(*this);
    text.TrimLeftRight();
    if (text.IsEmpty()) return false;
    uint64_t value = 0;
    for (char c : text.mText) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Checked after each digit: value fits in 32 bits before the next step, so the 64-bit
        // multiplication cannot wrap however long the input is.
        if (value > UINT32_MAX) return false;
    }
    aValue = static_cast<uint32>(value);
    return true;
}

bool qvCString::ToInt32(int32& aValue) const {
    qvCString text(*this);
    text.TrimLeftRight();
    bool negative = false;
    // Only one sign is removed; a second one reaches ToUInt32 and fails there as a non-digit.
    if (!text.IsEmpty() && (text.mText[0] == '-' || text.mText[0] == '+')) {
        negative = text.mText[0] == '-';
        text.mText.erase(0, 1);
    }
    uint32 magnitude = 0;
    if (!text.ToUInt32(magnitude)) return false;
    if (negative) {
        // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
        // Negating in 64 bits avoids overflow at that limit.
        if (magnitude > 2147483648u) return false;
        aValue = static_cast<int32>(-static_cast<int64_t>(magnitude));
    } else {
        if (magnitude > INT32_MAX) return false;
        aValue = static_cast<int32>(magnitude);
    }
    return true;
}

qvCString qvCString::Format(const char* aFormat, ...) {
    va_list args;
    va_start(args, aFormat);
    std::string out = VFormat(aFormat, args);
    va_end(args);
    return qvCString(out);
}

qvCString qvCString::FromUInt64(qvuint64 aValue) {
    return Format("%llu", static_cast<unsigned long long>(aValue));
}

qvCString& qvCString::AppendFormat(const char* aFormat, ...) {
    va_list args;
    va_start(args, aFormat);
    // VFormat finishes its own string before mText changes, so an argument may point into this
    // text.
    mText += VFormat(aFormat, args);
    va_end(args);
    return *this;
}

bool qvCString::IsValidUTF8(const char* aText, size_t aLength) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(aText);
    size_t at = 0;
    while (at < aLength) {
        size_t step = ValidSequenceLength(p + at, aLength - at);
        if (step == 0) return false;
        at += step;
    }
    return true;
}

bool qvCString::ValidateUTF8() {
    // Valid text is left as it is, without a copy; a false result tells the caller that something
    // was replaced.
    if (IsValidUTF8(mText.data(), mText.size())) return true;
    std::string out;
    out.reserve(mText.size() + 8);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(mText.data());
    size_t at = 0;
    while (at < mText.size()) {
        size_t step = ValidSequenceLength(p + at, mText.size() - at);
        if (step == 0) {
            // One byte becomes U+FFFD and scanning resumes at the next, so a valid character right
            // after it survives: E2 82 41 gives two replacements and "A".
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(mText, at, step);
            at += step;
        }
    }
    mText.swap(out);
    return false;
}

qvCString qvCString::FromWideChar(const wchar_t* aText, size_t aCount) {
    qvCString out;
    if (!aText) return out;
    // Each element is taken as one whole code point, so surrogate halves are not joined but become
    // U+FFFD each.
    for (size_t i = 0; i < aCount; ++i) out.AppendCodePoint(static_cast<uint32>(aText[i]));
    return out;
}

qvuint64 qvuint64_FromString(const char* aText, qvuint64 aDefault) {
    if (!aText) return aDefault;
    while (IsBlank(*aText)) ++aText;
    // At least one digit is required, so a sign or an empty text gives the default.
    if (*aText < '0' || *aText > '9') return aDefault;
    qvuint64 value = 0;
    for (; *aText >= '0' && *aText <= '9'; ++aText) {
        qvuint64 digit = static_cast<qvuint64>(*aText - '0');
        // Tested before multiplying, so the new value cannot pass the maximum and wrap to a small
        // number.
        if (value > (kqvuint64_Max - digit) / 10) return aDefault;
        value = value * 10 + digit;
    }
    while (IsBlank(*aText)) ++aText;
    // Anything but blanks after the digits, as in "12kB", turns the whole result into the default.
    return *aText == '\0' ? value : aDefault;
}
