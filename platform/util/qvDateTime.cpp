/*
 * Reads ISO 8601 or RFC 1123 text into six integer fields by moving one cursor through the string.
 * Each public parser runs its field reader and then IsValid, and clears all the fields if either
 * fails, so a failed parse leaves zeros and not half a date. Fields absent from the text stay 0.
 * Text after the last field, such as a zone, is ignored and no time shift is applied.
 */
#include "platform/util/qvDateTime.h"

#include <cstring>

namespace {

// Reads exactly aDigits decimal digits.
bool ReadNumber(const char*& p, int aDigits, int& aValue) {
    int value = 0;
    for (int i = 0; i < aDigits; ++i) {
        // The terminating zero fails this test too, which stops the scan at the end of short text;
        // p moves only on success.
        if (p[i] < '0' || p[i] > '9') return false;
        value = value * 10 + (p[i] - '0');
    }
    p += aDigits;
    aValue = value;
    return true;
}

bool ReadVariable(const char*& p, int aMaxDigits, int& aValue) {
    int count = 0;
    int value = 0;
    while (count < aMaxDigits && *p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        ++p;
        ++count;
    }
    aValue = value;
    return count > 0;
}

bool ReadTime(const char*& p, int& h, int& m, int& s) {
    if (!ReadNumber(p, 2, h) || *p++ != ':' || !ReadNumber(p, 2, m)) return false;
    // Seconds are optional: "10:20" gives 0.
    s = 0;
    if (*p == ':') {
        ++p;
        if (!ReadNumber(p, 2, s)) return false;
    }
    return true;
}

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

void qvDateTime::Clear() {
    mYear = mMonth = mDay = mHour = mMinute = mSecond = 0;
}

bool qvDateTime::IsValid() const {
    // Month and day may be 0, because "2009" alone is accepted; second 60 leaves room for a leap
    // second.
    return mMonth >= 0 && mMonth <= 12 && mDay >= 0 && mDay <= 31 && mHour < 24 && mMinute < 60 &&
           mSecond <= 60;
}

bool qvDateTime::ParseISO(const char* aText) {
    if (ParseISOFields(aText) && IsValid()) return true;
    Clear();
    return false;
}

bool qvDateTime::ParseRFC1123(const char* aText) {
    if (ParseRFC1123Fields(aText) && IsValid()) return true;
    Clear();
    return false;
}

bool qvDateTime::ParseISOFields(const char* aText) {
    Clear();
    if (!aText) return false;
    const char* p = aText;
    while (*p == ' ') ++p;
    if (!ReadNumber(p, 4, mYear)) return false;
    if (*p == '-') {
        ++p;
        if (!ReadNumber(p, 2, mMonth)) return false;
        if (*p == '-') {
            ++p;
            if (!ReadNumber(p, 2, mDay)) return false;
            if (*p == 'T' || *p == 't' || *p == ' ') {
                ++p;
                if (!ReadTime(p, mHour, mMinute, mSecond)) return false;
            }
        }
    }
    return true;
}

bool qvDateTime::ParseRFC1123Fields(const char* aText) {
    Clear();
    if (!aText) return false;
    const char* p = aText;
    while (*p == ' ') ++p;
    // Whatever stands before the comma is skipped unchecked, so the weekday name has no effect.
    const char* comma = std::strchr(p, ',');
    if (comma) p = comma + 1;
    while (*p == ' ') ++p;
    if (!ReadVariable(p, 2, mDay)) return false;
    while (*p == ' ' || *p == '-') ++p;
    mMonth = 0;
    for (int i = 0; i < 12; ++i) {
        if (std::strncmp(p, kMonths[i], 3) == 0) mMonth = i + 1;
    }
    if (mMonth == 0) return false;
    // A matched name proves that three characters are there to step over.
    p += 3;
    while (*p == ' ' || *p == '-') ++p;
    if (!ReadVariable(p, 4, mYear)) return false;
    while (*p == ' ') ++p;
    if (*p && !ReadTime(p, mHour, mMinute, mSecond)) return false;
    return true;
}
