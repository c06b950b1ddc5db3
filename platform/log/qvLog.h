// Log records: a level (1 error, 2 warning, 3 info, 4 debug), a module, the
// source file and line, and a printf-style text. A record of level L is
// emitted only when L is below the current log level, so the default level 0
// keeps the library silent. Assertions log the failed condition and go on.
#pragma once

#include <cstddef>

#include "platform/util/qvExport.h"
#include "platform/util/qvTypes.h"

enum {
    kqvLogLevel_Error = 1,
    kqvLogLevel_Warning = 2,
    kqvLogLevel_Info = 3,
    kqvLogLevel_Debug = 4,
};

constexpr int kqvLogModule_Parsers = 10;

// Receives each emitted record; aText is the formatted message.
typedef void (*qvLogSink)(int aLevel, int aModule, const char* aFile, int aLine, const char* aText,
                          void* aContext);

QV_EXPORT void qvLog_SetLevel(int aLevel);
QV_EXPORT int qvLog_GetLevel();
QV_EXPORT bool qvLog_IsEnabled(int aLevel);
// NULL restores the default sink, which writes to stderr.
QV_EXPORT void qvLog_SetSink(qvLogSink aSink, void* aContext);
QV_EXPORT void qvLog_Printf(int aLevel, int aModule, const char* aFile, int aLine,
                            const char* aFormat, ...) __attribute__((format(printf, 5, 6)));
QV_EXPORT void qvLog_Assert(const char* aCondition, const char* aFile, int aLine);
// One record as the default sink writes it, "[warning 10] file.cpp:42: text",
// into anOut (cut to aSize - 1 characters); a sink of its own that shows
// records elsewhere uses it to keep the same form. The text's own line end is
// kept; none is added.
QV_EXPORT void qvLog_FormatLine(char* anOut, size_t aSize, int aLevel, int aModule,
                                const char* aFile, int aLine, const char* aText);

#define QV_LOG(level, ...)                                                                \
    do {                                                                                  \
        if (qvLog_IsEnabled(level))                                                       \
            qvLog_Printf((level), kqvLogModule_Parsers, __FILE__, __LINE__, __VA_ARGS__); \
    } while (0)
#define QV_LOG_ERROR(...) QV_LOG(kqvLogLevel_Error, __VA_ARGS__)
#define QV_LOG_WARNING(...) QV_LOG(kqvLogLevel_Warning, __VA_ARGS__)
#define QV_LOG_INFO(...) QV_LOG(kqvLogLevel_Info, __VA_ARGS__)
#define QV_LOG_DEBUG(...) QV_LOG(kqvLogLevel_Debug, __VA_ARGS__)
#define QV_ASSERT(condition)                                            \
    do {                                                                \
        if (!(condition)) qvLog_Assert(#condition, __FILE__, __LINE__); \
    } while (0)
