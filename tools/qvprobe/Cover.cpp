// `qvprobe cover`: the embedded cover picture or EXIF thumbnail, written from
// where the parser located it: the stored bytes, or the image decoded from a
// picture the file keeps as Base64 text.
#include "tools/qvprobe/Cover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "containers/ogg/qvPictureBlock.h"
#include "frame/qvByteCursor.h"
#include "platform/streams/qvFileMediaStream.h"
#include "platform/streams/qvPosixFile.h"
#include "platform/util/qvBase64.h"
#include "platform/util/qvMemory.h"
#include "registry/qvParserRegistry.h"
#include "tools/qvprobe/Commands.h"
#include "tools/qvprobe/LongPath.h"
#include "tools/qvprobe/Options.h"

namespace {

// Base64 text longer than this is not taken for a picture.
constexpr uint32 kMaxEncodedPicture = 64u << 20;
constexpr uint32 kChunk = 64 * 1024;

struct CoverError {
    int mExit;
    std::string mText;
};

int Fail(const std::string& aText, int aExit) {
    std::fprintf(stderr, "qvprobe cover: %s\n", aText.c_str());
    return aExit;
}

// The record's list of every picture, after the one it chose (not twice).
void AddListedPictures(const qvMediaInfo& aInfo, std::vector<LocatedPicture>& aPictures) {
    for (const qvMediaPicture& picture : aInfo.GetPictures()) {
        if (aInfo.HasPicture() && picture.mOffset == aInfo.mPictureOffset &&
            picture.mSize == aInfo.mPictureSize)
            continue;
        aPictures.push_back({picture.mMimeType.Str(), picture.mOffset, picture.mSize,
                             picture.mEncoding, picture.mDataOffset});
    }
}

// Every picture the record locates: the one it chose first, then the others.
bool Locate(const std::string& aPath, const CliOptions& aOptions,
            std::vector<LocatedPicture>& aPictures, CoverError& aError) {
    qvFileMediaStream stream;
    int error = 0;
    ShortPath path(aPath);
    if (!stream.Open(path.CStr(), &error)) {
        aError = {kExit_Unreadable, aPath + ": " + std::strerror(error)};
        return false;
    }
    qvParseRequest request;
    request.mPath = aPath.c_str();
    request.mForcedType = aOptions.mProbe.mForcedType;
    request.mProperties = const_cast<qvPropertyList*>(&aOptions.mProbe.mProperties);
    request.mManager = const_cast<qvMediaParserManager*>(&aOptions.mProbe.mManager);
    qvParseResult result = qvParserRegistry_Parse(stream, request);
    std::unique_ptr<qvMediaInfo> info(result.mInfo);
    if (!info) {
        aError = {kExit_NotRecognised, aPath + ": not recognised"};
        return false;
    }
    if (!info->HasPicture() && !(aOptions.mCover.mfAll && !info->GetPictures().empty())) {
        aError = {kExit_NotRecognised, aPath + ": no picture"};
        return false;
    }
    if (info->HasPicture())
        aPictures.push_back({info->mPictureMimeType.Str(), info->mPictureOffset, info->mPictureSize,
                             info->mPictureEncoding, info->mPictureDataOffset});
    AddListedPictures(*info, aPictures);
    return true;
}

CoverResult ReadFailed(int aErrno) {
    return {kCover_ReadFailed, aErrno};
}

CoverResult WriteFailed() {
    return {kCover_WriteFailed, errno ? errno : EIO};
}

// aCount bytes at aOffset, all of them: the file ending first is a read error.
CoverResult ReadExactly(int aFd, qvuint64 aOffset, uint32 aCount, void* aBuffer) {
    uint32 got = 0;
    if (!qvPosixFile_ReadAt(aFd, aOffset, aCount, aBuffer, &got)) return ReadFailed(errno);
    if (got != aCount) return ReadFailed(EIO);
    return {};
}

CoverResult CopyRaw(int aFd, const LocatedPicture& aPicture, FILE* aOut) {
    std::vector<char> chunk(kChunk);
    qvuint64 offset = aPicture.mOffset;
    uint32 left = aPicture.mSize;
    while (left > 0) {
        uint32 count = left < kChunk ? left : kChunk;
        CoverResult read = ReadExactly(aFd, offset, count, chunk.data());
        if (read.mStatus != kCover_Written) return read;
        if (std::fwrite(chunk.data(), 1, count, aOut) != count) return WriteFailed();
        offset += count;
        left -= count;
    }
    return {};
}

struct FreeDecoded {
    void operator()(uint8* aBytes) const { qvFree(aBytes); }
};

// The image inside the decoded picture block (FLAC format,
// METADATA_BLOCK_PICTURE), found by the library's block reader; it must start
// where the record says it does.
CoverResult CopyEncoded(int aFd, const LocatedPicture& aPicture, FILE* aOut) {
    if (aPicture.mSize > kMaxEncodedPicture) return {kCover_Damaged, 0};
    std::string text(aPicture.mSize, '\0');
    CoverResult read = ReadExactly(aFd, aPicture.mOffset, aPicture.mSize, &text[0]);
    if (read.mStatus != kCover_Written) return read;
    size_t size = 0;
    std::unique_ptr<uint8, FreeDecoded> block(qvBase64_Decode(text.data(), text.size(), &size));
    if (!block) return {kCover_Damaged, 0};
    qvPictureBlock fields;
    if (qvPictureBlock_Read(qvByteCursor(block.get(), size), fields) != kqvPictureField_Complete ||
        fields.mDataPosition != aPicture.mDataOffset ||
        fields.mDataLength > size - fields.mDataPosition)
        return {kCover_Damaged, 0};
    const uint8* image = block.get() + fields.mDataPosition;
    if (std::fwrite(image, 1, fields.mDataLength, aOut) != fields.mDataLength) return WriteFailed();
    return {};
}

// Where one picture goes: stdout; a device or FIFO, written in place and
// never removed; or a temporary file beside OUT, renamed over it only once
// every byte is written, so that a failed write leaves an existing OUT whole.
class CoverOutput {
  public:
    ~CoverOutput() { Abandon(); }

    bool Open(const std::string& aName, std::string& aError) {
        mName = aName;
        if (aName.empty()) {
            mFile = stdout;
            return true;
        }
        struct stat info;
        bool exists = ::stat(aName.c_str(), &info) == 0;
        if (exists && !S_ISREG(info.st_mode)) return OpenInPlace(aError);
        return OpenBeside(exists ? &info : nullptr, aError);
    }

    FILE* File() const { return mFile; }

    // Flushes and closes; renames the temporary file into place. The error
    // names what could not be written and why.
    bool Commit(std::string& aError) {
        FILE* file = mFile;
        mFile = nullptr;
        int error = 0;
        errno = 0;
        if (std::fflush(file) != 0 || std::ferror(file)) error = errno ? errno : EIO;
        if (!error && !mTemporary.empty() && ::fsync(::fileno(file)) != 0) error = errno;
        if (!mName.empty() && std::fclose(file) != 0 && !error) error = errno;
        if (error) return Failed(error, aError);
        if (!mTemporary.empty() && std::rename(mTemporary.c_str(), mTarget.c_str()) != 0)
            return Failed(errno, aError);
        mTemporary.clear();
        return true;
    }

    // The error of a write that CopyPicture saw fail.
    void WriteError(int aErrno, std::string& aError) { Failed(aErrno, aError); }

  private:
    bool OpenInPlace(std::string& aError) {
        int fd = ::open(mName.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) mFile = ::fdopen(fd, "wb");
        if (!mFile) {
            int error = errno;
            if (fd >= 0) ::close(fd);
            return Failed(error, aError);
        }
        return true;
    }

    // A link is followed: the picture replaces what it points at, not the link.
    bool OpenBeside(const struct stat* aExisting, std::string& aError) {
        // An OUT that could not be written in place is not replaced either.
        if (aExisting && ::access(mName.c_str(), W_OK) != 0) return Failed(errno, aError);
        mTarget = mName;
        char* resolved = aExisting ? ::realpath(mName.c_str(), nullptr) : nullptr;
        if (resolved) {
            mTarget = resolved;
            std::free(resolved);
        }
        size_t slash = mTarget.rfind('/');
        std::string folder = slash == std::string::npos ? "" : mTarget.substr(0, slash + 1);
        std::string base = slash == std::string::npos ? mTarget : mTarget.substr(slash + 1);
        std::string temporary = folder + "." + base + ".XXXXXX";
        int fd = ::mkostemp(&temporary[0], O_CLOEXEC);
        if (fd < 0 && errno == ENAMETOOLONG) {
            // A name near NAME_MAX has no room for the suffix.
            temporary = folder + ".qvprobe-cover.XXXXXX";
            fd = ::mkostemp(&temporary[0], O_CLOEXEC);
        }
        if (fd < 0) return Failed(errno, aError);
        // mkstemp makes the file 0600: a new OUT gets the mode any new file
        // would, a replaced one keeps its own.
        mode_t mode = aExisting ? aExisting->st_mode & 07777 : 0666 & ~CurrentUmask();
        // A replaced OUT keeps its owner where we may give it (as root).
        if (aExisting && ::fchown(fd, aExisting->st_uid, aExisting->st_gid) != 0) errno = 0;
        if (::fchmod(fd, mode) != 0 || !(mFile = ::fdopen(fd, "wb"))) {
            int error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            return Failed(error, aError);
        }
        mTemporary = temporary;
        return true;
    }

    static mode_t CurrentUmask() {
        mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }

    bool Failed(int aErrno, std::string& aError) {
        aError = "cannot write " + (mName.empty() ? std::string("to stdout") : mName) + ": " +
                 std::strerror(aErrno);
        return false;
    }

    // Only the temporary file is ever removed.
    void Abandon() {
        if (mFile && !mName.empty()) std::fclose(mFile);
        mFile = nullptr;
        if (!mTemporary.empty()) ::unlink(mTemporary.c_str());
        mTemporary.clear();
    }

    std::string mName;
    std::string mTarget;
    std::string mTemporary;
    FILE* mFile = nullptr;
};

// Pages walked to gather text spread over Ogg pages.
constexpr uint32 kMaxOggPages = 4096;
constexpr uint32 kOggPageHeader = 27;

// The base64 text spread over the pages of one Ogg stream (RFC 3533, 6):
// from mDataOffset in the first page's payload on, then the payloads of the
// same stream's continuation pages, other streams' pages skipped.
CoverResult GatherOggPages(int aFd, const LocatedPicture& aPicture, std::string& aText) {
    qvuint64 offset = aPicture.mOffset;
    uint32 serial = 0;
    aText.clear();
    for (uint32 pages = 0; pages < kMaxOggPages && aText.size() < aPicture.mSize; ++pages) {
        uint8 header[kOggPageHeader];
        uint8 lacing[255];
        CoverResult read = ReadExactly(aFd, offset, sizeof header, header);
        if (read.mStatus != kCover_Written) return read;
        if (std::memcmp(header, "OggS", 4) != 0) return {kCover_Damaged, 0};
        const uint32 segments = header[26];
        read = ReadExactly(aFd, offset + sizeof header, segments, lacing);
        if (read.mStatus != kCover_Written) return read;
        uint32 payload = 0;
        for (uint32 i = 0; i < segments; ++i) payload += lacing[i];
        const uint32 pageSerial = static_cast<uint32>(header[14]) | header[15] << 8 |
                                  header[16] << 16 | static_cast<uint32>(header[17]) << 24;
        const qvuint64 start = offset + sizeof header + segments;
        offset = start + payload;
        uint32 skip = 0;
        if (pages == 0) {
            serial = pageSerial;
            skip = aPicture.mDataOffset;
            if (skip > payload) return {kCover_Damaged, 0};
        } else if (pageSerial != serial) {
            continue;
        } else if (!(header[5] & 0x01)) {
            return {kCover_Damaged, 0};  // the packet ended before the text did
        }
        const size_t take = std::min<size_t>(payload - skip, aPicture.mSize - aText.size());
        const size_t at = aText.size();
        aText.resize(at + take);
        read = ReadExactly(aFd, start + skip, static_cast<uint32>(take), &aText[at]);
        if (read.mStatus != kCover_Written) return read;
    }
    if (aText.size() != aPicture.mSize) return {kCover_Damaged, 0};
    return {};
}

// The image of a FLAC picture block whose text is spread over Ogg pages.
CoverResult CopyOggPages(int aFd, const LocatedPicture& aPicture, FILE* aOut) {
    if (aPicture.mSize > kMaxEncodedPicture) return {kCover_Damaged, 0};
    std::string text;
    CoverResult gathered = GatherOggPages(aFd, aPicture, text);
    if (gathered.mStatus != kCover_Written) return gathered;
    size_t size = 0;
    std::unique_ptr<uint8, FreeDecoded> block(qvBase64_Decode(text.data(), text.size(), &size));
    if (!block) return {kCover_Damaged, 0};
    qvPictureBlock fields;
    if (qvPictureBlock_Read(qvByteCursor(block.get(), size), fields) != kqvPictureField_Complete ||
        fields.mDataLength > size - fields.mDataPosition)
        return {kCover_Damaged, 0};
    const uint8* image = block.get() + fields.mDataPosition;
    if (std::fwrite(image, 1, fields.mDataLength, aOut) != fields.mDataLength) return WriteFailed();
    return {};
}

// OUT for the first picture, OUT.2, OUT.3... for the others.
std::string OutputName(const std::string& aOutput, size_t aIndex) {
    return aIndex == 0 ? aOutput : aOutput + "." + std::to_string(aIndex + 1);
}

int WriteAll(const CliOptions& aOptions, const std::string& aPath,
             const std::vector<LocatedPicture>& aPictures) {
    int fd = OpenLongPath(aPath, O_RDONLY);
    if (fd < 0) return Fail(aPath + ": " + std::strerror(errno), kExit_Unreadable);
    std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* aFd) { ::close(*aFd); });
    size_t count = aOptions.mCover.mfAll ? aPictures.size() : 1;
    const std::string& output = aOptions.mCover.mOutput;
    for (size_t i = 0; i < count; ++i) {
        const LocatedPicture& picture = aPictures[i];
        if (aOptions.mCover.mfVerbose) std::fprintf(stderr, "%s\n", picture.mMime.c_str());
        CoverOutput out;
        std::string error;
        if (!out.Open(output.empty() ? std::string() : OutputName(output, i), error))
            return Fail(error, kExit_Unreadable);
        CoverResult result = CopyPicture(fd, picture, out.File());
        if (result.mStatus == kCover_ReadFailed)
            return Fail(aPath + ": the picture cannot be read: " + std::strerror(result.mErrno),
                        kExit_Unreadable);
        if (result.mStatus == kCover_Damaged)
            return Fail(aPath + ": the picture is damaged", kExit_Unreadable);
        if (result.mStatus == kCover_WriteFailed) {
            out.WriteError(result.mErrno, error);
            return Fail(error, kExit_Unreadable);
        }
        if (!out.Commit(error)) return Fail(error, kExit_Unreadable);
    }
    return kExit_Ok;
}

}  // namespace

const char* CoverEncodingName(uint32 aEncoding) {
    switch (aEncoding) {
        case kCoverEncoding_Raw:
            return "none";
        case kCoverEncoding_Base64PictureBlock:
            return "base64-flac-picture";
        case kCoverEncoding_Base64OggPages:
            return "base64-flac-picture-ogg-pages";
    }
    return "unknown";
}

CoverResult CopyPicture(int aFd, const LocatedPicture& aPicture, FILE* aOut) {
    if (aPicture.mEncoding == kCoverEncoding_Base64PictureBlock)
        return CopyEncoded(aFd, aPicture, aOut);
    if (aPicture.mEncoding == kCoverEncoding_Base64OggPages)
        return CopyOggPages(aFd, aPicture, aOut);
    if (aPicture.mEncoding != kCoverEncoding_Raw) return {kCover_Damaged, 0};
    return CopyRaw(aFd, aPicture, aOut);
}

bool WritePicture(int aFd, const LocatedPicture& aPicture, FILE* aOut) {
    return CopyPicture(aFd, aPicture, aOut).mStatus == kCover_Written;
}

int RunCover(int aArgc, char** aArgv) {
    CliOptions options;
    std::string error;
    if (!ParseCommandLine(kCommand_Cover, aArgc, aArgv, options, error))
        return Fail(error + " (try --help)", kExit_Usage);
    if (options.mfHelp) {
        std::fputs(CoverUsageText(), stdout);
        return kExit_Ok;
    }
    if (options.mCover.mOutput.empty() && ::isatty(STDOUT_FILENO))
        return Fail("will not write a picture to a terminal: give -o OUT or a pipe", kExit_Usage);
    // Must come before Locate, which passes on the forced type that this call fills in.
    ApplyOptions(options);
    // Parsing refuses an empty file list unless help was asked for, and help has returned above.
    const std::string& path = options.mFiles.front();
    std::vector<LocatedPicture> pictures;
    CoverError failure;
    if (!Locate(path, options, pictures, failure)) return Fail(failure.mText, failure.mExit);
    return WriteAll(options, path, pictures);
}
