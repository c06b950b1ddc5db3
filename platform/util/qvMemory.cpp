/*
 * Thin wrappers over the C heap that raise size 0 to 1, so NULL means failure.
 */
#include "platform/util/qvMemory.h"

#include <cstdlib>

void* qvMalloc(size_t aSize) {
    return std::malloc(aSize == 0 ? 1 : aSize);
}

void* qvRealloc(void* aPtr, size_t aSize) {
    return std::realloc(aPtr, aSize == 0 ? 1 : aSize);
}

void qvFree(void* aPtr) {
    std::free(aPtr);
}
