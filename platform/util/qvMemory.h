// Allocation helpers that never throw: a failed allocation gives NULL.
#pragma once

#include <cstddef>

void* qvMalloc(size_t aSize);
void* qvRealloc(void* aPtr, size_t aSize);
void qvFree(void* aPtr);
