// The playlist reader timed over large playlists: M3UParser::ParseAll from
// memory and from the file, beside a plain std::getline loop over the file.
#pragma once

#include <string>

// Registers the benchmarks for every .m3u and .m3u8 file directly under aDir,
// named "tool/source/file" with the file prefixed by aPrefix; the number of
// playlists found.
int RegisterPlaylistBenchmarks(const std::string& aDir, const std::string& aPrefix);
