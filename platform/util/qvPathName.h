// A path split into directory, file name and extension. Both '/' and '\\'
// separate directories.
#pragma once

#include "platform/util/qvCString.h"
#include "platform/util/qvExport.h"

class QV_EXPORT qvPathName {
  public:
    qvPathName() = default;
    explicit qvPathName(const char* aPath);
    static qvPathName MakeFilePath(const char* aPath) { return qvPathName(aPath); }

    const qvCString& GetFullPath() const { return mPath; }
    // Everything up to and including the last separator; empty when there is none.
    qvCString GetDirectory() const;
    qvCString GetFileName() const;
    // Text after the last '.' of the file name, without the dot; empty when none.
    qvCString GetExtension() const;

  private:
    int LastSeparator() const;
    qvCString mPath;
};
