// Probing a playlist: every entry of an M3U, extended M3U or HLS playlist,
// with its stream positions and its decoded HLS tag, rendered as it is read.
#pragma once

#include <string>

#include "tools/qvprobe/Probe.h"

constexpr const char* kPlaylistProbeType = "M3U";

// True for the forced type "M3U", and without a forced type for a path whose
// extension the library's playlist factory takes.
bool IsPlaylistProbe(const std::string& aPath, const char* aForcedType);
ProbeOutcome ProbePlaylist(const std::string& aPath, const ProbeOptions& aOptions,
                           ProbeRenderer& aRenderer);
