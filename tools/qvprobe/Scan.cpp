#include <cstdio>

#include "tools/qvprobe/Options.h"

// Placeholder until the collection scanner lands.
int RunScan(int aArgc, char** aArgv) {
    (void)aArgc;
    (void)aArgv;
    std::fputs("qvprobe: scan is not available in this build\n", stderr);
    return kExit_Usage;
}
