// `qvprobe cover`: the embedded cover picture or EXIF thumbnail, written byte
// for byte from where the parser located it.
#include "tools/qvprobe/Cover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/streams/qvFileMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tools/qvprobe/Commands.h"
#include "tools/qvprobe/LongPath.h"
#include "tools/qvprobe/Options.h"

namespace {

// Base64 text longer than this is not taken for a picture.
constexpr uint32 kMaxEncodedPicture = 64u << 20;
constexpr size_t kChunk = 64 * 1024;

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

bool ReadExactly(int aFd, qvuint64 aOffset, size_t aCount, char* aBuffer) {
    while (aCount > 0) {
        ssize_t got = ::pread(aFd, aBuffer, aCount, static_cast<off_t>(aOffset));
        if (got <= 0) {
            if (got == 0) errno = EIO;
            return false;
        }
        aBuffer += got;
        aCount -= static_cast<size_t>(got);
        aOffset += static_cast<qvuint64>(got);
    }
    return true;
}

bool CopyRaw(int aFd, const LocatedPicture& aPicture, FILE* aOut) {
    std::vector<char> chunk(kChunk);
    qvuint64 offset = aPicture.mOffset;
    qvuint64 left = aPicture.mSize;
    while (left > 0) {
        size_t count = left < kChunk ? static_cast<size_t>(left) : kChunk;
        if (!ReadExactly(aFd, offset, count, chunk.data())) return false;
        if (std::fwrite(chunk.data(), 1, count, aOut) != count) return false;
        offset += count;
        left -= count;
    }
    return true;
}

int Base64Digit(char aChar) {
    if (aChar >= 'A' && aChar <= 'Z') return aChar - 'A';
    if (aChar >= 'a' && aChar <= 'z') return aChar - 'a' + 26;
    if (aChar >= '0' && aChar <= '9') return aChar - '0' + 52;
    if (aChar == '+') return 62;
    if (aChar == '/') return 63;
    return -1;
}

std::string DecodeBase64(const std::string& aText) {
    std::string out;
    uint32 group = 0;
    int bits = 0;
    for (char c : aText) {
        int digit = Base64Digit(c);
        if (digit < 0) break;
        group = (group << 6 | static_cast<uint32>(digit)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return out;
}

// The image inside the decoded picture block: its 32-bit big-endian length
// stands just before mDataOffset (FLAC format, METADATA_BLOCK_PICTURE).
bool CopyEncoded(int aFd, const LocatedPicture& aPicture, FILE* aOut) {
    errno = EINVAL;
    if (aPicture.mSize > kMaxEncodedPicture || aPicture.mDataOffset < 4) return false;
    std::string text(aPicture.mSize, '\0');
    if (!ReadExactly(aFd, aPicture.mOffset, text.size(), &text[0])) return false;
    std::string block = DecodeBase64(text);
    errno = EINVAL;
    if (block.size() < aPicture.mDataOffset) return false;
    const unsigned char* length =
        reinterpret_cast<const unsigned char*>(block.data() + aPicture.mDataOffset - 4);
    qvuint64 size =
        static_cast<qvuint64>(length[0]) << 24 | length[1] << 16 | length[2] << 8 | length[3];
    if (size > block.size() - aPicture.mDataOffset) return false;
    size_t count = static_cast<size_t>(size);
    return std::fwrite(block.data() + aPicture.mDataOffset, 1, count, aOut) == count;
}

// Pages walked to gather text spread over Ogg pages.
constexpr uint32 kMaxOggPages = 4096;
constexpr size_t kOggPageHeader = 27;

// The base64 text spread over the pages of one Ogg stream (RFC 3533, 6):
// from mDataOffset in the first page's payload on, then the payloads of the
// same stream's continuation pages, other streams' pages skipped.
bool GatherOggPages(int aFd, const LocatedPicture& aPicture, std::string& aText) {
    qvuint64 offset = aPicture.mOffset;
    uint32 serial = 0;
    aText.clear();
    for (uint32 pages = 0; pages < kMaxOggPages && aText.size() < aPicture.mSize; ++pages) {
        unsigned char header[kOggPageHeader];
        unsigned char lacing[255];
        if (!ReadExactly(aFd, offset, sizeof header, reinterpret_cast<char*>(header))) return false;
        errno = EINVAL;
        if (std::memcmp(header, "OggS", 4) != 0) return false;
        size_t segments = header[26];
        if (!ReadExactly(aFd, offset + sizeof header, segments, reinterpret_cast<char*>(lacing)))
            return false;
        size_t payload = 0;
        for (size_t i = 0; i < segments; ++i) payload += lacing[i];
        uint32 pageSerial = static_cast<uint32>(header[14]) | header[15] << 8 | header[16] << 16 |
                            static_cast<uint32>(header[17]) << 24;
        qvuint64 start = offset + sizeof header + segments;
        offset = start + payload;
        size_t skip = 0;
        if (pages == 0) {
            serial = pageSerial;
            skip = aPicture.mDataOffset;
            errno = EINVAL;
            if (skip > payload) return false;
        } else if (pageSerial != serial) {
            continue;
        } else if (!(header[5] & 0x01)) {
            errno = EINVAL;
            return false;  // the packet ended before the text did
        }
        size_t take = std::min<size_t>(payload - skip, aPicture.mSize - aText.size());
        size_t at = aText.size();
        aText.resize(at + take);
        if (!ReadExactly(aFd, start + skip, take, &aText[at])) return false;
    }
    errno = EINVAL;
    return aText.size() == aPicture.mSize;
}

uint32 BigEndian32(const std::string& aBytes, size_t aAt) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(aBytes.data() + aAt);
    return static_cast<uint32>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
}

// The image of a FLAC picture block whose text is spread over Ogg pages:
// type, MIME type, description, four sizes, then the data's length and data.
bool CopyOggPages(int aFd, const LocatedPicture& aPicture, FILE* aOut) {
    errno = EINVAL;
    if (aPicture.mSize > kMaxEncodedPicture) return false;
    std::string text;
    if (!GatherOggPages(aFd, aPicture, text)) return false;
    std::string block = DecodeBase64(text);
    errno = EINVAL;
    size_t at = 4;
    for (int field = 0; field < 2; ++field) {  // MIME type, then description
        if (block.size() < at + 4) return false;
        qvuint64 length = BigEndian32(block, at);
        if (length > block.size() - at - 4) return false;
        at += 4 + static_cast<size_t>(length);
    }
    at += 16;
    if (block.size() < at + 4) return false;
    qvuint64 size = BigEndian32(block, at);
    at += 4;
    if (size > block.size() - at) return false;
    size_t count = static_cast<size_t>(size);
    return std::fwrite(block.data() + at, 1, count, aOut) == count;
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
        std::string name = output.empty() ? std::string() : OutputName(output, i);
        FILE* out = name.empty() ? stdout : std::fopen(name.c_str(), "wb");
        if (!out)
            return Fail("cannot write " + name + ": " + std::strerror(errno), kExit_Unreadable);
        bool written = WritePicture(fd, picture, out);
        std::string reason = std::strerror(errno);
        bool closed = name.empty() ? std::fflush(out) == 0 : std::fclose(out) == 0;
        if (!written || !closed) {
            if (!name.empty()) std::remove(name.c_str());
            return Fail(aPath + ": the picture cannot be read: " + reason, kExit_Unreadable);
        }
    }
    return kExit_Ok;
}

}  // namespace

bool WritePicture(int aFd, const LocatedPicture& aPicture, FILE* aOut) {
    if (aPicture.mEncoding == kCoverEncoding_Base64PictureBlock)
        return CopyEncoded(aFd, aPicture, aOut);
    if (aPicture.mEncoding == kCoverEncoding_Base64OggPages)
        return CopyOggPages(aFd, aPicture, aOut);
    if (aPicture.mEncoding != kCoverEncoding_Raw) {
        errno = ENOTSUP;
        return false;
    }
    return CopyRaw(aFd, aPicture, aOut);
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
    ApplyOptions(options);
    const std::string& path = options.mFiles.front();
    std::vector<LocatedPicture> pictures;
    CoverError failure;
    if (!Locate(path, options, pictures, failure)) return Fail(failure.mText, failure.mExit);
    return WriteAll(options, path, pictures);
}
