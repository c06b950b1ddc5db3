// The peers timed beside our parsers: FFmpeg's libavformat and MediaInfoLib,
// each when the build found it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PeerRun {
    bool mfOk = false;        // the peer recognised the file
    uint64_t mBytesRead = 0;  // through our I/O callbacks; 0 when not measured
    uint64_t mReads = 0;
};

struct Peer {
    const char* mName;
    // From bytes in memory, through I/O callbacks that count what is read.
    PeerRun (*mParseMemory)(const std::vector<uint8_t>& aBytes, const std::string& aPath);
    // From the file, through the peer's own I/O.
    PeerRun (*mParseFile)(const std::string& aPath);
};

// The peers this build has, NULL-terminated by mName.
const Peer* Peers();

#ifdef QV_BENCH_AVFORMAT
PeerRun Avformat_ParseMemory(const std::vector<uint8_t>& aBytes, const std::string& aPath);
PeerRun Avformat_ParseFile(const std::string& aPath);
#endif
#ifdef QV_BENCH_MEDIAINFO
PeerRun MediaInfo_ParseMemory(const std::vector<uint8_t>& aBytes, const std::string& aPath);
PeerRun MediaInfo_ParseFile(const std::string& aPath);
#endif
