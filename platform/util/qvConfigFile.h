// A small reader of INI configuration files: "[section]" lines, "key=value"
// lines, comments from ";" or "#" to the end of the line, blanks around names
// and values ignored, LF or CR LF line ends. The whole file is read at
// opening and must not exceed the size given (or kqvConfigFile_DefaultMaxSize).
#pragma once

#include "platform/util/qvExport.h"
#include "platform/util/qvTypes.h"

struct qvConfigFile;

constexpr uint32 kqvConfigFile_DefaultMaxSize = 10240;

// Opens and reads aPath; NULL when it cannot be opened or read, or is larger
// than aMaxSize bytes (0: the default). aFlags is reserved (0).
QV_EXPORT qvConfigFile* qvConfigFile_New(uint32 aFlags, const char* aPath, uint32 aMaxSize);
QV_EXPORT void qvConfigFile_Delete(qvConfigFile* aFile);
// The number of keys in aSection (names compare without regard to case).
// aFlags is reserved (0).
QV_EXPORT uint32 qvConfigFile_GetKeyCount(const qvConfigFile* aFile, const char* aSection,
                                          uint32 aFlags);
// The name of the key at aIndex in aSection, in file order; NULL past the end.
QV_EXPORT const char* qvConfigFile_GetKeyName(const qvConfigFile* aFile, const char* aSection,
                                              uint32 aIndex, uint32 aFlags);
// The value of aKey in aSection (the last one when it is given twice), or aDefault.
QV_EXPORT const char* qvConfigFile_GetString(const qvConfigFile* aFile, const char* aSection,
                                             const char* aKey, const char* aDefault);
