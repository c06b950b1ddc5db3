// Byte string holding UTF-8 text.
#pragma once

#include <string>

#include "platform/util/qvExport.h"
#include "platform/util/qvTypes.h"

class QV_EXPORT qvCString {
  public:
    static constexpr int kNotFound = -1;

    qvCString() = default;
    qvCString(const char* aText) : mText(aText ? aText : "") {}  // NOLINT: implicit by design
    qvCString(const char* aText, size_t aLength)
        : mText(aText ? std::string(aText, aLength) : "") {}
    qvCString(const std::string& aText) : mText(aText) {}  // NOLINT

    const char* CStr() const { return mText.c_str(); }
    const char* c_str() const { return mText.c_str(); }
    const std::string& Str() const { return mText; }
    size_t Length() const { return mText.size(); }
    bool IsEmpty() const { return mText.empty(); }
    char At(size_t aIndex) const { return aIndex < mText.size() ? mText[aIndex] : '\0'; }

    bool operator==(const qvCString& aOther) const { return mText == aOther.mText; }
    bool operator!=(const qvCString& aOther) const { return mText != aOther.mText; }
    bool operator==(const char* aOther) const { return mText == (aOther ? aOther : ""); }
    bool operator!=(const char* aOther) const { return !(*this == aOther); }
    bool operator<(const qvCString& aOther) const { return mText < aOther.mText; }
    qvCString& operator+=(const qvCString& aOther);
    qvCString& operator+=(const char* aOther);
    qvCString& operator+=(char aChar);
    qvCString operator+(const qvCString& aOther) const;
    void Append(const char* aText, size_t aLength);
    void AppendCodePoint(uint32 aCodePoint);

    bool EqualsNoCase(const char* aOther) const;
    bool StartsWith(const char* aPrefix) const;
    bool EndsWith(const char* aSuffix) const;

    // Byte index of the first occurrence at or after aStart, or kNotFound.
    int Find(const char* aNeedle, size_t aStart = 0) const;
    int Find(char aChar, size_t aStart = 0) const;
    int FindLast(char aChar) const;
    // Text before / after the first or last separator; BeforeFirst gives the whole
    // text and AfterFirst the empty text when the separator is absent.
    qvCString BeforeFirst(char aSeparator) const;
    qvCString BeforeFirst(const char* aSeparator) const;
    qvCString AfterFirst(char aSeparator) const;
    qvCString AfterFirst(const char* aSeparator) const;
    qvCString BeforeLast(char aSeparator) const;
    qvCString AfterLast(char aSeparator) const;

    qvCString Left(size_t aCount) const;
    qvCString Right(size_t aCount) const;
    qvCString Mid(size_t aStart, size_t aCount = std::string::npos) const;
    qvCString Upper() const;
    qvCString Lower() const;
    // Trim removes trailing blanks; TrimLeftRight blanks at both ends (in place).
    qvCString& Trim();
    qvCString& TrimLeftRight();
    void Replace(const char* aFrom, const char* aTo);
    void Clear() { mText.clear(); }
    void Truncate(size_t aLength) {
        if (aLength < mText.size()) mText.resize(aLength);
    }

    // Decimal text (surrounding blanks allowed); false when it is not a number or overflows.
    bool ToUInt32(uint32& aValue) const;
    bool ToInt32(int32& aValue) const;

    static qvCString Format(const char* aFormat, ...) __attribute__((format(printf, 1, 2)));
    // aValue in decimal: a 64-bit offset in a log line whatever long is.
    static qvCString FromUInt64(qvuint64 aValue);
    qvCString& AppendFormat(const char* aFormat, ...) __attribute__((format(printf, 2, 3)));

    // Replaces every malformed or overlong sequence (and surrogates) with U+FFFD;
    // true when the text was already valid.
    bool ValidateUTF8();
    static bool IsValidUTF8(const char* aText, size_t aLength);

    // Each unit is one code point; invalid ones become U+FFFD.
    static qvCString FromWideChar(const wchar_t* aText, size_t aCount);

  private:
    std::string mText;
};
