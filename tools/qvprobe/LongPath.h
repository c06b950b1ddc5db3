// Opening paths longer than PATH_MAX, which the system refuses whole: the
// path is opened in pieces, each relative to the folder the last one opened.
#pragma once

#include <string>

// An open descriptor as open(2) gives it, or -1 with errno set.
int OpenLongPath(const std::string& aPath, int aFlags);

// A name for aPath that the system takes: aPath itself when it is short
// enough, else the folder opened with OpenLongPath and named through
// /proc/self/fd, valid while this object lives.
class ShortPath {
  public:
    explicit ShortPath(const std::string& aPath);
    ~ShortPath();
    ShortPath(const ShortPath&) = delete;
    ShortPath& operator=(const ShortPath&) = delete;
    const char* CStr() const { return mPath.c_str(); }

  private:
    std::string mPath;
    int mFolder = -1;
};
