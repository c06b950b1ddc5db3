#include "audio/mpega/MPEGAudioEltStreamParser.h"

#include "audio/mpega/MPEGAudioHeader.h"
#include "frame/qvInfoKeys.h"
#include "platform/log/qvLog.h"

namespace {

// The 11 sync bits of a frame header.
constexpr uint32 kSync = 0xFFE00000u;

// A header the stream parser takes: the sync, a bit-rate index other than 15,
// an emphasis other than the reserved value, and neither a reserved version,
// layer nor sampling index (their tables give nothing to record).
bool IsPlausibleHeader(uint32 aWord) {
    // These tests need only the raw word, so they come before the decode. Bit-rate index 0 passes.
    if (!qvMPEGAudio_HasSync(aWord) || (aWord & 0xF000) == 0xF000 || (aWord & 3) == 2) return false;
    const qvMPEGAudioHeader header = qvMPEGAudio_Decode(aWord);
    return header.mVersion != kqvMPEGAudio_VersionReserved &&
           header.mLayer != kqvMPEGAudio_LayerReserved && header.mSamplingIndex != 3;
}

}  // namespace

MPEGAudioEltStreamParser::MPEGAudioEltStreamParser(qvElementaryStreamInfo* anInfo,
                                                   qvMediaInfo* aMediaInfo)
    : qvElementaryStreamParser("MPEGAudio", kBufferSize, anInfo, aMediaInfo) {}

int MPEGAudioEltStreamParser::StartParsing(bool afFromError) {
    (void)afFromError;
    mMPEGAudioStatus = MPEGAudio_FIND_FRAME;
    mMPEGAudioHeader = 0;
    RequestSync(kSync, kSync, 4);
    return kStatus_Parsing;
}

int MPEGAudioEltStreamParser::ContinueParsing(const uint8* aData, uint32 aSize) {
    if (mMPEGAudioStatus == MPEGAudio_FIND_FRAME) {
        FindFrame(aData, aSize);
    } else {
        qvLog_Assert("Wrong MPEGAudio Sub Stream parser state", __FILE__, __LINE__);
    }
    // Taken from the status, not from FindFrame's result, so a call after the end still reports
    // finished.
    return mMPEGAudioStatus != MPEGAudio_DONE ? kStatus_Parsing : kStatus_Finished;
}

int MPEGAudioEltStreamParser::FindFrame(const uint8* aData, uint32 aSize) {
    if (aData && aSize == 4) mMPEGAudioHeader = qvMPEGAudio_Word(aData);
    if (IsPlausibleHeader(mMPEGAudioHeader)) {
        WriteRecord(mMPEGAudioHeader);
        mMPEGAudioStatus = MPEGAudio_DONE;
        return kStatus_Finished;
    }
    // The search goes on one byte after this candidate's first.
    RequestSync(kSync, kSync, 4, true);
    return kStatus_Parsing;
}

void MPEGAudioEltStreamParser::WriteRecord(uint32 aHeader) {
    qvMediaInfo* info = GetMediaInfo();
    if (!info) return;
    const qvMPEGAudioHeader header = qvMPEGAudio_Decode(aHeader);
    info->Set(kqvInfo_AudioTrackCount, 1u);
    info->Set(kqvInfo_AudioSamplingRate, header.mSamplingRate);
    info->Set(kqvInfo_AudioChannelCount,
              header.mChannelMode == kqvMPEGAudio_ChannelModeMono ? 1u : 2u);
    info->Set(kqvInfo_AudioCodec, MPEGAudioParser_Codec[header.mLayer]);
    info->Set(kqvInfo_AudioBitsPerSample, 16u);
    // The decoded rate is in kbit/s and the record takes bit/s: 128 becomes 128000.
    info->Set(kqvInfo_AudioBitRate, header.mBitRate * 1000);
    info->Set(kqvInfo_AudioEstimatedBitRate, header.mBitRate * 1000);
}
