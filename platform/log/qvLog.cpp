/*
 * Filters log records by level, formats them and passes them to a single destination. The logging
 * macros and qvLog_Assert go through qvLog_Printf, which drops disabled records before formatting
 * and hands the text to Emit. Emit calls the installed sink, or builds a line for stderr when
 * there is none. The level, sink and context are plain globals without locking, so set them before
 * other threads log.
 */
#include "platform/log/qvLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

int sLevel = 0;
qvLogSink sSink = nullptr;
void* sContext = nullptr;

const char* LevelName(int aLevel) {
    switch (aLevel) {
        case kqvLogLevel_Error:
            return "error";
        case kqvLogLevel_Warning:
            return "warning";
        case kqvLogLevel_Info:
            return "info";
        default:
            return "debug";
    }
}

const char* BaseName(const char* aFile) {
    const char* slash = aFile ? std::strrchr(aFile, '/') : nullptr;
    return slash ? slash + 1 : (aFile ? aFile : "");
}

void Emit(int aLevel, int aModule, const char* aFile, int aLine, const char* aText) {
    if (sSink) {
        sSink(aLevel, aModule, aFile, aLine, aText, sContext);
        return;
    }
    size_t length = std::strlen(aText);
    // The text may already end its line, as assertion messages do; a newline is added only when it
    // is missing.
    const char* end = length > 0 && aText[length - 1] == '\n' ? "" : "\n";
    // Room for the longest text qvLog_Printf makes and the record's prefix.
    char line[1024 + 512];
    qvLog_FormatLine(line, sizeof line, aLevel, aModule, aFile, aLine, aText);
    std::fprintf(stderr, "%s%s", line, end);
}

}  // namespace

void qvLog_FormatLine(char* anOut, size_t aSize, int aLevel, int aModule, const char* aFile,
                      int aLine, const char* aText) {
    if (!anOut || aSize == 0) return;
    std::snprintf(anOut, aSize, "[%s %d] %s:%d: %s", LevelName(aLevel), aModule, BaseName(aFile),
                  aLine, aText ? aText : "");
}

void qvLog_SetLevel(int aLevel) {
    sLevel = aLevel;
}

int qvLog_GetLevel() {
    return sLevel;
}

bool qvLog_IsEnabled(int aLevel) {
    // The comparison is strict: level 2 lets errors (1) through but not warnings (2), and debug
    // records (4) need level 5.
    return aLevel < sLevel;
}

void qvLog_SetSink(qvLogSink aSink, void* aContext) {
    sSink = aSink;
    sContext = aContext;
}

void qvLog_Printf(int aLevel, int aModule, const char* aFile, int aLine, const char* aFormat, ...) {
    if (!qvLog_IsEnabled(aLevel)) return;
    char text[1024];
    va_list args;
    va_start(args, aFormat);
    // Text longer than 1023 characters is cut, not refused.
    std::vsnprintf(text, sizeof text, aFormat, args);
    va_end(args);
    Emit(aLevel, aModule, aFile, aLine, text);
}

void qvLog_Assert(const char* aCondition, const char* aFile, int aLine) {
    qvLog_Printf(kqvLogLevel_Error, kqvLogModule_Parsers, aFile, aLine, "Assertion failed: %s\n",
                 aCondition);
}
