/*
 * Takes snapshots of the process's read counters from the text of /proc/self/io and subtracts one
 * from another. The meter learns the cost of a snapshot when it is built; Start then stores one
 * and Stop compares a new one with it. A failure while building or starting makes Stop return
 * false.
 */
#include "bench/ProcIO.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

bool ProcIO_Read(ProcIO& aOut) {
    int fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[512];
    ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return false;
    text[got] = '\0';
    const char* bytes = std::strstr(text, "rchar:");
    const char* calls = std::strstr(text, "syscr:");
    unsigned long long b = 0, c = 0;
    if (!bytes || !calls || std::sscanf(bytes, "rchar: %llu", &b) != 1 ||
        std::sscanf(calls, "syscr: %llu", &c) != 1)
        return false;
    aOut.mBytes = b;
    aOut.mCalls = c;
    return true;
}

ProcIOMeter::ProcIOMeter() {
    ProcIO first, second;
    // This thread reads nothing else in between, so the difference is what one snapshot costs.
    mfOk = ProcIO_Read(first) && ProcIO_Read(second);
    if (!mfOk) return;
    mOwnCost.mBytes = second.mBytes - first.mBytes;
    mOwnCost.mCalls = second.mCalls - first.mCalls;
}

void ProcIOMeter::Start() {
    if (mfOk) mfOk = ProcIO_Read(mStart);
}

bool ProcIOMeter::Stop(uint64_t& aBytes, uint64_t& aCalls) {
    ProcIO end;
    if (!mfOk || !ProcIO_Read(end)) return false;
    uint64_t bytes = end.mBytes - mStart.mBytes;
    uint64_t calls = end.mCalls - mStart.mCalls;
    // Held at 0, as an unsigned difference would wrap when the measured reads come to less than
    // the meter's own cost.
    aBytes = bytes > mOwnCost.mBytes ? bytes - mOwnCost.mBytes : 0;
    aCalls = calls > mOwnCost.mCalls ? calls - mOwnCost.mCalls : 0;
    return true;
}
