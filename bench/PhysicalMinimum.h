// The physical minimum of a file: the bytes a media record cannot do without,
// by one documented rule per family (bench/README), found by small walkers
// over the file itself. The benchmark divides our bytes read by it.
#pragma once

#include <string>

// The minimum for aPath in bytes, or -1 when no family rule covers the file
// or its structure is not found.
double PhysicalMinimum(const std::string& aPath);
