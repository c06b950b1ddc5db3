// The commands beside probing; aArgv[0] is the command's name.
#pragma once

#include <string>

#include "tools/qvprobe/Probe.h"

int RunScan(int aArgc, char** aArgv);
int RunCover(int aArgc, char** aArgv);
