// Arbitrary bytes to the file parsers of the registry: while fuzzing, the
// first byte picks one parser and property set; with QV_FUZZ_ALL_PARSERS set
// (the replay of seeds and stored findings), every input goes to every parser
// with every property set, as the suite's regression replay does.
#include <cstdlib>

#include "fuzz/FuzzHarness.h"

namespace {
bool sAllParsers = false;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvFuzz::QuietLogging();
    const char* all = std::getenv("QV_FUZZ_ALL_PARSERS");
    sAllParsers = all && *all && *all != '0';
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    if (sAllParsers) {
        qvFuzz::ParseAll(aData, aSize);
    } else {
        qvFuzz::ParseOne(aData, aSize);
    }
    return 0;
}
