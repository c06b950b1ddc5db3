/*
 * Keeps every property as text in one map, so integers are written as decimal strings and parsed
 * again when read, and a later value replaces an earlier one of the same name.
 */
#include "platform/framework/qvPropertyList.h"

void qvPropertyList::SetUInt32(const char* aName, uint32 aValue) {
    mValues[aName ? aName : ""] = std::to_string(aValue);
}

void qvPropertyList::SetString(const char* aName, const char* aValue) {
    mValues[aName ? aName : ""] = aValue ? aValue : "";
}

bool qvPropertyList::Has(const char* aName) const {
    return aName && mValues.count(aName) != 0;
}

bool qvPropertyList::GetUInt32(const char* aName, uint32& aValue) const {
    if (!aName) return false;
    auto found = mValues.find(aName);
    if (found == mValues.end()) return false;
    // A failed parse leaves aValue as the caller had it.
    return qvCString(found->second).ToUInt32(aValue);
}

qvCString qvPropertyList::GetString(const char* aName, const char* aDefault) const {
    if (!aName) return qvCString(aDefault);
    auto found = mValues.find(aName);
    return found == mValues.end() ? qvCString(aDefault) : qvCString(found->second);
}

uint32 qvPropertyList_Get_uint32(const qvPropertyList* aList, const char* aName) {
    uint32 value = 0;
    // A stored 0 looks the same as a missing property here; Has() tells them apart.
    if (!aList || !aList->GetUInt32(aName, value)) return 0;
    return value;
}
