#include "tools/qvprobe/Commands.h"

int RunCover(int, char**) {
    return 2;
}
