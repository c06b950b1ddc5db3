// The framework's parser manager as the parsers see it: the MIME-types
// settings, of which the parsers read one.
#pragma once

#include "platform/util/qvExport.h"

class QV_EXPORT qvMimeTypesDotIniParser {
  public:
    bool IsParseFullFileIfVBR() const { return mfParseFullFileIfVBR; }
    void SetParseFullFileIfVBR(bool afValue) { mfParseFullFileIfVBR = afValue; }

  private:
    bool mfParseFullFileIfVBR = false;
};

class QV_EXPORT qvMediaParserManager {
  public:
    // NULL when no MIME-types settings were loaded.
    qvMimeTypesDotIniParser* GetMimeTypesDotIniParser() {
        return mfHasMimeTypes ? &mMimeTypes : nullptr;
    }
    void SetMimeTypes(const qvMimeTypesDotIniParser& aSettings) {
        mMimeTypes = aSettings;
        mfHasMimeTypes = true;
    }

  private:
    qvMimeTypesDotIniParser mMimeTypes;
    bool mfHasMimeTypes = false;
};
