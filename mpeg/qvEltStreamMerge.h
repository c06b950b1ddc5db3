// Merges the records of a multiplex's elementary-stream parsers into the
// file's record. The container's own MIME type stays (an AC-3 stream's
// "audio/vnd.dolby.dd-raw" must not turn a program stream into an audio
// file); audio streams take the keys of successive audio tracks and "ta"
// counts them; the first video stream's keys are kept against later ones.
#pragma once

#include "platform/framework/qvMediaInfo.h"

class qvEltStreamMerger {
  public:
    explicit qvEltStreamMerger(qvMediaInfo& aFile) : mFile(aFile) {}

    void Add(const qvMediaInfo& aStream);
    uint32 AudioCount() const { return mAudioCount; }
    bool HasVideo() const { return mfVideo; }

  private:
    void Copy(const qvMediaInfo::Entry& aEntry, const char* aKey);
    void AddAudio(const qvMediaInfo& aStream);

    qvMediaInfo& mFile;
    uint32 mAudioCount = 0;
    bool mfVideo = false;
};
