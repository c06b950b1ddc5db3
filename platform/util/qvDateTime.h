// A calendar date and time read from ISO 8601 ("2009-05-14T10:20:30Z",
// "2009-05-14", "2009") or RFC 1123 ("Thu, 14 May 2009 10:20:30 GMT") text.
#pragma once

#include "platform/util/qvExport.h"
#include "platform/util/qvTypes.h"

class QV_EXPORT qvDateTime {
  public:
    bool ParseISO(const char* aText);
    bool ParseRFC1123(const char* aText);

    int GetYear() const { return mYear; }
    int GetMonth() const { return mMonth; }
    int GetDay() const { return mDay; }
    int GetHour() const { return mHour; }
    int GetMinute() const { return mMinute; }
    int GetSecond() const { return mSecond; }

  private:
    bool ParseISOFields(const char* aText);
    bool ParseRFC1123Fields(const char* aText);
    void Clear();
    bool IsValid() const;
    int mYear = 0, mMonth = 0, mDay = 0, mHour = 0, mMinute = 0, mSecond = 0;
};
