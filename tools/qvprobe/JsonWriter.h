// The one writer of qvprobe's JSON: every string is escaped here and made
// valid UTF-8; numbers keep their types.
#pragma once

#include <string>
#include <vector>

#include "platform/util/qvTypes.h"

class JsonWriter {
  public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(const char* aKey);
    JsonWriter& String(const std::string& aValue);
    JsonWriter& Int(qvint64 aValue);
    JsonWriter& UInt(qvuint64 aValue);
    // Non-finite values are written as null.
    JsonWriter& Float(double aValue);
    JsonWriter& Bool(bool aValue);
    JsonWriter& Null();
    // Appends an already-written JSON value as is.
    JsonWriter& Raw(const std::string& aJson);

    const std::string& Text() const { return mOut; }
    // The text written since the last call, for writing out as it comes;
    // the nesting state is kept.
    std::string Take();
    static std::string Escape(const std::string& aValue);

  private:
    void BeforeValue();
    std::string mOut;
    std::vector<bool> mFirst;
    bool mfAfterKey = false;
};
