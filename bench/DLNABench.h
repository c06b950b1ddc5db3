// The MPEG transport stream's DLNA profile matcher timed per call, on records
// built in code: a profile found early in its list, one found late, one found
// on the second audio track, none found, and the protocol-info list.
#pragma once

// Registers the benchmarks, named "dlna/call/case".
void RegisterDLNABenchmarks();
