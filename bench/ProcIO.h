// What this process has read through system calls, from /proc/self/io: it
// measures the peers' file reads, which go through their own I/O layers.
#pragma once

#include <cstdint>

struct ProcIO {
    uint64_t mBytes = 0;  // rchar
    uint64_t mCalls = 0;  // syscr
};

// False where /proc/self/io cannot be read.
bool ProcIO_Read(ProcIO& aOut);

// Bytes and read calls between two ProcIO_Read calls, less what reading
// /proc/self/io itself costs.
class ProcIOMeter {
  public:
    ProcIOMeter();
    void Start();
    // False when not measurable.
    bool Stop(uint64_t& aBytes, uint64_t& aCalls);

  private:
    bool mfOk = false;
    ProcIO mOwnCost;
    ProcIO mStart;
};
