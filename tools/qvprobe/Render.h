// The two renderings of qvprobe's findings: one JSON object per line, and a
// readable table. Both take the same gathered values; a playlist's entries
// are rendered one by one as the parser delivers them, so a renderer holds
// no more than one entry whatever the playlist's length.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/framework/PlaylistParser.h"
#include "platform/util/qvTypes.h"
#include "tools/qvprobe/JsonWriter.h"
#include "tools/qvprobe/Subtitles.h"

class OutputSink {
  public:
    virtual ~OutputSink() = default;
    virtual void Write(const char* aData, size_t aSize) = 0;
    void Write(const std::string& aText) { Write(aText.data(), aText.size()); }
};

class FileSink : public OutputSink {
  public:
    explicit FileSink(FILE* aFile) : mFile(aFile) {}
    void Write(const char* aData, size_t aSize) override { std::fwrite(aData, 1, aSize, mFile); }
    using OutputSink::Write;

  private:
    FILE* mFile;
};

class StringSink : public OutputSink {
  public:
    void Write(const char* aData, size_t aSize) override { mText.append(aData, aSize); }
    using OutputSink::Write;
    std::string mText;
};

struct ProbeStats {
    qvuint64 mBytesRead = 0;
    qvuint64 mReads = 0;
    qvuint64 mSeeks = 0;
    double mMilliseconds = 0;
};

// One value of the record, with the type the JSON keeps.
struct ProbeValue {
    enum Kind {
        kKind_Int,
        kKind_UInt,
        kKind_Float,
        kKind_String,
    };
    std::string mKey;
    const char* mName = nullptr;  // the key's constant name, for the table
    Kind mKind = kKind_Int;
    qvint64 mInt = 0;
    qvuint64 mUInt = 0;
    double mFloat = 0;
    std::string mString;
};

// One entry of the record's list of every picture.
struct ProbePicture {
    uint32 mType = 0;
    std::string mMime;
    qvuint64 mOffset = 0;
    uint32 mSize = 0;
    uint32 mEncoding = 0;
};

struct ProbeDescription {
    std::string mParser;
    // The file's size and modification time (seconds since 1970 UTC), when
    // the caller asked for them.
    bool mfFileFacts = false;
    qvuint64 mFileSize = 0;
    qvint64 mModified = 0;
    std::vector<ProbeValue> mValues;
    uint32 mTrack = 0;  // 0: none
    uint32 mDisc = 0;
    bool mfPicture = false;
    std::string mPictureMime;
    qvuint64 mPictureOffset = 0;
    uint32 mPictureSize = 0;
    uint32 mPictureEncoding = 0;    // how the stored bytes hold the image (CoverEncodingName)
    uint32 mPictureDataOffset = 0;  // where the image starts in the decoded bytes
    std::vector<ProbePicture> mPictures;
    std::string mProtocolInfo;
    std::vector<SubtitleTrackView> mSubtitles;
    std::vector<qvSubtitleSideFile> mSubtitleFiles;
};

class ProbeRenderer {
  public:
    virtual ~ProbeRenderer() = default;
    // aStats is nullptr unless --stats asked for it.
    virtual void Record(const std::string& aPath, const ProbeDescription& aDescription,
                        const ProbeStats* aStats) = 0;
    // The one form of every failure: a file that cannot be opened or read,
    // is not recognised, or is no regular file.
    virtual void Failure(const std::string& aPath, const std::string& aError,
                         const ProbeStats* aStats) = 0;
    virtual void PlaylistBegin(const std::string& aPath, const char* aParser) = 0;
    virtual void PlaylistEntry(const PlaylistParserEntry& aEntry) = 0;
    // aError is empty when the whole playlist was read.
    virtual void PlaylistEnd(qvuint64 aCount, const std::string& aError,
                             const ProbeStats* aStats) = 0;
};

class JsonRenderer : public ProbeRenderer {
  public:
    explicit JsonRenderer(OutputSink& aOut) : mOut(aOut) {}
    void Record(const std::string& aPath, const ProbeDescription& aDescription,
                const ProbeStats* aStats) override;
    void Failure(const std::string& aPath, const std::string& aError,
                 const ProbeStats* aStats) override;
    void PlaylistBegin(const std::string& aPath, const char* aParser) override;
    void PlaylistEntry(const PlaylistParserEntry& aEntry) override;
    void PlaylistEnd(qvuint64 aCount, const std::string& aError, const ProbeStats* aStats) override;

  private:
    void Line(JsonWriter& aJson);
    OutputSink& mOut;
    JsonWriter mPlaylist;  // the open playlist object
};

// For people by default (one block per file, a blank line between files);
// with afKeys, the record's keys, their names and values, one a line.
class TextRenderer : public ProbeRenderer {
  public:
    explicit TextRenderer(OutputSink& aOut, bool afKeys = false) : mOut(aOut), mfKeys(afKeys) {}
    void Record(const std::string& aPath, const ProbeDescription& aDescription,
                const ProbeStats* aStats) override;
    void Failure(const std::string& aPath, const std::string& aError,
                 const ProbeStats* aStats) override;
    void PlaylistBegin(const std::string& aPath, const char* aParser) override;
    void PlaylistEntry(const PlaylistParserEntry& aEntry) override;
    void PlaylistEnd(qvuint64 aCount, const std::string& aError, const ProbeStats* aStats) override;

  private:
    void Separate();
    OutputSink& mOut;
    bool mfKeys;
    bool mfWritten = false;
};

// Hands everything to two renderers.
class TeeRenderer : public ProbeRenderer {
  public:
    TeeRenderer(ProbeRenderer& aFirst, ProbeRenderer& aSecond) : mFirst(aFirst), mSecond(aSecond) {}
    void Record(const std::string& aPath, const ProbeDescription& aDescription,
                const ProbeStats* aStats) override;
    void Failure(const std::string& aPath, const std::string& aError,
                 const ProbeStats* aStats) override;
    void PlaylistBegin(const std::string& aPath, const char* aParser) override;
    void PlaylistEntry(const PlaylistParserEntry& aEntry) override;
    void PlaylistEnd(qvuint64 aCount, const std::string& aError, const ProbeStats* aStats) override;

  private:
    ProbeRenderer& mFirst;
    ProbeRenderer& mSecond;
};

// "file" (valid text) and, when the name is not valid UTF-8, "filePath"
// with its exact bytes in Base64 (RFC 4648), so that a consumer can open it.
void WriteJsonPath(JsonWriter& aJson, const char* aKey, const char* aRawKey,
                   const std::string& aPath);
std::string Base64(const std::string& aBytes);
// The text made valid UTF-8 (U+FFFD for each invalid sequence).
std::string Printable(const std::string& aText);
