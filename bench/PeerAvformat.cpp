// libavformat as a prober does it: avformat_open_input, then
// avformat_find_stream_info, from memory through a counting AVIOContext.
#include <cstring>

#include "bench/Peers.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace {

// The buffer size of FFmpeg's own file protocol, so that reads come in the
// pieces a file would give.
constexpr int kIOBufferSize = 32768;

// The input of one parse and its counters. The callbacks get it as their opaque pointer, so it
// must outlive the AVIOContext.
struct MemorySource {
    const std::vector<uint8_t>* mBytes;
    int64_t mPos = 0;
    uint64_t mBytesRead = 0;
    uint64_t mReads = 0;
};

int ReadPacket(void* aOpaque, uint8_t* aBuffer, int aSize) {
    MemorySource& source = *static_cast<MemorySource*>(aOpaque);
    int64_t size = static_cast<int64_t>(source.mBytes->size());
    // Counted before the end test, so a read that finds no more data counts as a call too: 70000
    // bytes in pieces of 32768 take three reads with data and a fourth for the end.
    ++source.mReads;
    if (source.mPos >= size) return AVERROR_EOF;
    int count = static_cast<int>(size - source.mPos < aSize ? size - source.mPos : aSize);
    std::memcpy(aBuffer, source.mBytes->data() + source.mPos, static_cast<size_t>(count));
    source.mPos += count;
    source.mBytesRead += static_cast<uint64_t>(count);
    return count;
}

int64_t SeekTo(void* aOpaque, int64_t aOffset, int aWhence) {
    MemorySource& source = *static_cast<MemorySource*>(aOpaque);
    int64_t size = static_cast<int64_t>(source.mBytes->size());
    // AVSEEK_FORCE is a flag that may be combined with the mode, so it is masked off first.
    // AVSEEK_SIZE asks for the size and must not move the position.
    switch (aWhence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            break;
        case SEEK_CUR:
            aOffset += source.mPos;
            break;
        case SEEK_END:
            aOffset += size;
            break;
        default:
            return -1;
    }
    if (aOffset < 0 || aOffset > size) return -1;
    source.mPos = aOffset;
    return aOffset;
}

bool Probe(AVFormatContext* aContext, const char* aUrl) {
    AVFormatContext* context = aContext;
    // A null context makes the library allocate one. On failure avformat_open_input frees the
    // context, even one passed in, so there is nothing to close here.
    if (avformat_open_input(&context, aUrl, nullptr, nullptr) < 0) return false;
    bool ok = avformat_find_stream_info(context, nullptr) >= 0;
    avformat_close_input(&context);
    return ok;
}

// Built before main, so log output does not mix with the results or add to the times.
struct Quiet {
    Quiet() { av_log_set_level(AV_LOG_QUIET); }
} sQuiet;

}  // namespace

PeerRun Avformat_ParseMemory(const std::vector<uint8_t>& aBytes, const std::string& aPath) {
    PeerRun run;
    MemorySource source{&aBytes};
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
    AVIOContext* io =
        buffer ? avio_alloc_context(buffer, kIOBufferSize, 0, &source, ReadPacket, nullptr, SeekTo)
               : nullptr;
    AVFormatContext* context = io ? avformat_alloc_context() : nullptr;
    if (context) {
        context->pb = io;
        // Tells the library that the I/O context is the caller's, so closing the input leaves it
        // to be freed below.
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        // The path only lends its extension to probing, as a file would.
        run.mfOk = Probe(context, aPath.c_str());
    }
    if (io) {
        // The library may have replaced the buffer, so the one now in the context is freed, not
        // the original pointer. avio_context_free does not free it.
        av_freep(&io->buffer);
        avio_context_free(&io);
    } else {
        av_free(buffer);
    }
    run.mBytesRead = source.mBytesRead;
    run.mReads = source.mReads;
    return run;
}

PeerRun Avformat_ParseFile(const std::string& aPath) {
    PeerRun run;
    // The library opens the file itself, so both read counters stay 0, meaning not measured.
    run.mfOk = Probe(nullptr, aPath.c_str());
    return run;
}
