// Counts the heap in use by the whole process, so that the peak of one parse
// can be read: ours, and the peers' (their libraries allocate through the
// same malloc, which the benchmark replaces).
#pragma once

#include <cstddef>

namespace qvHeap {
// Starts a measurement: the peak is counted from the bytes in use now.
void BeginPeak();
// The most bytes in use since BeginPeak, less those in use at BeginPeak.
size_t PeakSinceBegin();
}  // namespace qvHeap
