// Arbitrary bytes to every file parser in the registry.
#include "fuzz/FuzzHarness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvFuzz::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    qvFuzz::ParseAll(aData, aSize);
    return 0;
}
