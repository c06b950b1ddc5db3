// MediaInfoLib as a prober does it: open, then Inform, from memory through
// its buffer interface (which tells where it wants to read next).
#include <MediaInfo/MediaInfo.h>

#include <algorithm>

#include "bench/Peers.h"

namespace {

constexpr size_t kChunkSize = 32768;

MediaInfoLib::String Widen(const std::string& aText) {
    return MediaInfoLib::String(aText.begin(), aText.end());
}

bool Recognised(MediaInfoLib::MediaInfo& aInfo) {
    MediaInfoLib::String format = aInfo.Get(MediaInfoLib::Stream_General, 0, __T("Format"));
    return !format.empty() && !aInfo.Inform().empty();
}

}  // namespace

PeerRun MediaInfo_ParseMemory(const std::vector<uint8_t>& aBytes, const std::string& aPath) {
    (void)aPath;
    PeerRun run;
    MediaInfoLib::MediaInfo info;
    const uint64_t size = aBytes.size();
    uint64_t pos = 0;
    info.Open_Buffer_Init(size, 0);
    // A bounded number of chunks: a peer that keeps asking for the same bytes
    // must not hang the benchmark.
    for (int rounds = 0; pos < size && rounds < 100000; ++rounds) {
        size_t count = static_cast<size_t>(std::min<uint64_t>(kChunkSize, size - pos));
        ++run.mReads;
        run.mBytesRead += count;
        size_t status = info.Open_Buffer_Continue(aBytes.data() + pos, count);
        pos += count;
        if (status & 0x08) break;  // finished
        uint64_t wanted = info.Open_Buffer_Continue_GoTo_Get();
        if (wanted != static_cast<uint64_t>(-1)) {
            pos = std::min<uint64_t>(wanted, size);
            info.Open_Buffer_Init(size, pos);
        }
    }
    info.Open_Buffer_Finalize();
    run.mfOk = Recognised(info);
    info.Close();
    return run;
}

PeerRun MediaInfo_ParseFile(const std::string& aPath) {
    PeerRun run;
    MediaInfoLib::MediaInfo info;
    if (info.Open(Widen(aPath)) != 0) run.mfOk = Recognised(info);
    info.Close();
    return run;
}
