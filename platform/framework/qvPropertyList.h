// The property list handed to each parser: named integer and text values.
#pragma once

#include <map>
#include <string>

#include "platform/util/qvCString.h"
#include "platform/util/qvExport.h"

class QV_EXPORT qvPropertyList {
  public:
    void SetUInt32(const char* aName, uint32 aValue);
    void SetString(const char* aName, const char* aValue);
    bool Has(const char* aName) const;
    // Integer value; a text value that is a decimal number counts too.
    bool GetUInt32(const char* aName, uint32& aValue) const;
    qvCString GetString(const char* aName, const char* aDefault = "") const;

  private:
    std::map<std::string, std::string> mValues;
};

// 0 when the list is NULL or the property is absent or not a number.
QV_EXPORT uint32 qvPropertyList_Get_uint32(const qvPropertyList* aList, const char* aName);
