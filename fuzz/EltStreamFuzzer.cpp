// Arbitrary bytes, cut into packets, to every elementary-stream parser in the
// registry, and to a scripted parser that checks the request protocol itself.
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzHarness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvFuzz::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    qvFuzz::FeedEltStreams(aData, aSize);
    size_t payload = aSize;
    uint32 seed = qvFuzz::SplitSeed(aData, payload);
    if (!qvFuzz::CheckRequestProtocol(aData, payload, seed)) {
        std::fprintf(stderr, "elementary-stream request protocol broken (seed %u)\n", seed);
        std::abort();
    }
    return 0;
}
