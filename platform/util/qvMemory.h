// Allocation helpers that never throw: a failed allocation gives NULL.
#pragma once

#include <cstddef>

#include "platform/util/qvExport.h"

QV_EXPORT void* qvMalloc(size_t aSize);
QV_EXPORT void* qvRealloc(void* aPtr, size_t aSize);
QV_EXPORT void qvFree(void* aPtr);
