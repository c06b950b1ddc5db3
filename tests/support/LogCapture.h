// Collects the library's log records for the lifetime of the object.
#pragma once

#include <string>
#include <vector>

#include "platform/log/qvLog.h"

// Registers itself as the log sink on construction and stores each record it is handed until
// destruction, when the sink is cleared and the former level restored.
class LogCapture {
  public:
    struct Record {
        int mLevel;
        std::string mText;
    };

    explicit LogCapture(int aLevel = 5) : mPreviousLevel(qvLog_GetLevel()) {
        qvLog_SetSink(&LogCapture::Sink, this);
        qvLog_SetLevel(aLevel);
    }
    ~LogCapture() {
        // The sink is set to null, not to an earlier one, so a capture nested in another leaves
        // the outer one without records.
        qvLog_SetSink(nullptr, nullptr);
        qvLog_SetLevel(mPreviousLevel);
    }
    // The log holds this object's address as its context, so a copy would not be the one receiving
    // records.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Record>& Records() const { return mRecords; }
    bool Contains(const std::string& aText) const {
        for (const Record& record : mRecords) {
            if (record.mText.find(aText) != std::string::npos) return true;
        }
        return false;
    }

  private:
    static void Sink(int aLevel, int, const char*, int, const char* aText, void* aContext) {
        static_cast<LogCapture*>(aContext)->mRecords.push_back({aLevel, aText});
    }

    int mPreviousLevel;
    std::vector<Record> mRecords;
};
