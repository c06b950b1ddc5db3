/*
 * Times the MPEG-TS profile matcher and the building of the protocol-info string, on records made
 * by hand so that no file is parsed. Each case first makes one untimed call between BeginPeak and
 * PeakSinceBegin for the heap figure, then sets a label and repeats the call in the timed loop.
 * The label gives the matched profile or the length of the list, so a changed result shows beside
 * its time.
 */
#include "bench/DLNABench.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "bench/HeapCounter.h"
#include "frame/qvInfoKeys.h"
#include "mpeg/dlna/qvMPEGTSDLNA.h"

namespace {

struct AudioTrack {
    const char* mCodec;
    uint32 mRate;
    uint32 mChannels;
    uint32 mBitRate;
};

// MPEG-2 Main profile in a plain TS with the given level, size and tracks.
qvMediaInfo Mpeg2Record(uint32 aLevel, uint32 aWidth, uint32 aHeight,
                        std::initializer_list<AudioTrack> aTracks) {
    qvMediaInfo info;
    info.mPath = "/media/video/recording.ts";
    info.Set(kqvInfo_MimeType, "video/mpeg");
    info.Set(kqvInfo_MaxBitRate, 12'000'000u);
    info.Set(kqvInfo_HasVideoTrack, 1u);
    info.Set(kqvInfo_VideoCodec, kVideoCodec_MPEG2);
    info.Set(kqvInfo_VideoProfile, 4u);
    info.Set(kqvInfo_VideoLevel, aLevel);
    info.Set(kqvInfo_VideoChroma, uint32(kVideoChroma_4_2_0));
    info.Set(kqvInfo_VideoMaxBitRate, 8'000'000u);
    info.Set(kqvInfo_Width, aWidth);
    info.Set(kqvInfo_Height, aHeight);
    info.Set(kqvInfo_VideoAspectRatio, 16.0f / 9.0f);
    info.Set(kqvInfo_VideoFrameRate, 29.97f);
    uint32 track = 0;
    for (const AudioTrack& audio : aTracks) {
        // Tracks are numbered from 1, and the same counter ends as the track count: {kAAC, kAC3}
        // gives tracks 1 and 2 and a count of 2.
        ++track;
        info.Set(qvInfoAudioID(track, kqvInfo_AudioCodec), audio.mCodec);
        info.Set(qvInfoAudioID(track, kqvInfo_AudioSamplingRate), audio.mRate);
        info.Set(qvInfoAudioID(track, kqvInfo_AudioChannelCount), audio.mChannels);
        info.Set(qvInfoAudioID(track, kqvInfo_AudioBitRate), audio.mBitRate);
    }
    info.Set(kqvInfo_AudioTrackCount, track);
    return info;
}

const AudioTrack kAC3 = {"AC3", 48000, 2, 384'000};
const AudioTrack kDTS = {"DTS", 48000, 6, 1'536'000};
const AudioTrack kAAC = {"AAC_LC", 48000, 2, 128'000};

// The record comes by value because the matcher takes a non-const pointer to it. The timed calls
// reuse that one record, so they start from whatever the untimed call left in it.
void Match(benchmark::State& aState, qvMediaInfo aInfo) {
    qvHeap::BeginPeak();
    bool found = qvMPEGTS_SetMpegTSMediaProfile(0, &aInfo);
    size_t peak = qvHeap::PeakSinceBegin();
    aState.SetLabel(found ? aInfo.GetCString(kqvInfo_DLNA).CStr() : "no profile");
    for (auto _ : aState) benchmark::DoNotOptimize(qvMPEGTS_SetMpegTSMediaProfile(0, &aInfo));
    aState.counters["peak_heap"] = static_cast<double>(peak);
}

void Add(const char* aName, std::function<void(benchmark::State&)> aRun) {
    // The benchmark library keeps its own copy of the name, so the temporary string may die with
    // this statement.
    benchmark::RegisterBenchmark((std::string("dlna/") + aName).c_str(), aRun)
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace

void RegisterDLNABenchmarks() {
    Add("match/early", [](benchmark::State& s) { Match(s, Mpeg2Record(8, 720, 480, {kAC3})); });
    Add("match/late", [](benchmark::State& s) { Match(s, Mpeg2Record(4, 1280, 720, {kDTS})); });
    Add("match/second-track", [](benchmark::State& s) {
        Match(s, Mpeg2Record(8, 720, 480, {kAAC, kAC3}));
    });
    Add("match/none", [](benchmark::State& s) {
        Match(s, Mpeg2Record(8, 720, 480, {kAAC, kAAC, kAAC, kAAC}));
    });
    Add("list/protocol-info", [](benchmark::State& aState) {
        qvHeap::BeginPeak();
        // The returned string is freed at the end of this statement, but its bytes stay in the
        // peak, which a free does not lower.
        size_t length = qvMPEGTS_BuildDLNAInfo(0).Length();
        size_t peak = qvHeap::PeakSinceBegin();
        aState.SetLabel(std::to_string(length) + " bytes");
        for (auto _ : aState) benchmark::DoNotOptimize(qvMPEGTS_BuildDLNAInfo(0));
        aState.counters["peak_heap"] = static_cast<double>(peak);
    });
}
