// qvprobe's text view for people: one block per file, a labelled line for
// each thing a reader asks about (format, duration, each audio, video and
// subtitle track, tags, DLNA), numbers in their units and profile numbers
// named. The record's keys themselves are shown by `qvprobe --keys`.
#pragma once

#include <string>

#include "tools/qvprobe/Render.h"

// The block for one recognised file, ending in a line feed.
std::string HumanText(const std::string& aPath, const ProbeDescription& aDescription);

// The pieces, for tests: "3:25.4" from milliseconds (or "3:25" from
// seconds), "48 kHz", "448 kbit/s", "5.1", "High@4.0".
std::string HumanDuration(qvuint64 aMilliseconds, bool afTenths);
std::string HumanSamplingRate(qvuint64 aHertz);
std::string HumanBitRate(qvuint64 aBitsPerSecond);
std::string HumanChannels(qvuint64 aCount);
std::string HumanProfile(const std::string& aCodec, qvint64 aProfile, qvint64 aLevel);
// "H.264" for "AVC1", "AC-3" for "AC3": the names people know the codecs by.
std::string HumanCodecName(const std::string& aCodec);
