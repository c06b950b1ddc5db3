/*
 * Turns one path into a ProbeOutcome for the caller and, through a ProbeRenderer, into output.
 * ProbeFile weeds out special files, passes playlists on, and otherwise opens a stream, times the
 * registry's parse and copies the qvMediaInfo it gets twice: a few values into the outcome and the
 * full list into a ProbeDescription for the renderer. Failures found here go through Fail, so that
 * outcome and output tell the same reason. ProbeFileSafely wraps all this and turns an exception
 * into one more such failure.
 */
#include "tools/qvprobe/Probe.h"

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "frame/qvInfoKeys.h"
#include "platform/streams/qvFileMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tools/qvprobe/LongPath.h"
#include "tools/qvprobe/PlaylistProbe.h"

namespace {

// Both unsigned widths end up as kKind_UInt in the 64-bit mUInt, so the renderers need not tell
// them apart.
ProbeValue GatherValue(const qvMediaInfo::Entry& aEntry) {
    ProbeValue value;
    value.mKey = aEntry.mKey;
    value.mName = qvInfoKeyName(aEntry.mKey);
    switch (aEntry.mType) {
        case qvMediaInfo::kType_Int:
            value.mKind = ProbeValue::kKind_Int;
            value.mInt = aEntry.mInt;
            break;
        case qvMediaInfo::kType_UInt32:
            value.mKind = ProbeValue::kKind_UInt;
            value.mUInt = aEntry.mUInt32;
            break;
        case qvMediaInfo::kType_UInt64:
            value.mKind = ProbeValue::kKind_UInt;
            value.mUInt = aEntry.mUInt64;
            break;
        case qvMediaInfo::kType_Float:
            value.mKind = ProbeValue::kKind_Float;
            value.mFloat = aEntry.mFloat;
            break;
        case qvMediaInfo::kType_String:
            value.mKind = ProbeValue::kKind_String;
            value.mString = aEntry.mString.Str();
            break;
    }
    return value;
}

ProbeDescription Gather(const qvParseResult& aResult, const qvMediaInfo& aInfo) {
    ProbeDescription description;
    description.mParser = aResult.mType.Str();
    for (const qvMediaInfo::Entry& entry : aInfo.GetEntries())
        description.mValues.push_back(GatherValue(entry));
    description.mTrack = aInfo.GetTrackNumber();
    description.mDisc = aInfo.GetDiscNumber();
    description.mfPicture = aInfo.HasPicture();
    description.mPictureMime = aInfo.mPictureMimeType.Str();
    description.mPictureOffset = aInfo.mPictureOffset;
    description.mPictureSize = aInfo.mPictureSize;
    description.mPictureEncoding = aInfo.mPictureEncoding;
    description.mPictureDataOffset = aInfo.mPictureDataOffset;
    for (const qvMediaPicture& picture : aInfo.GetPictures())
        description.mPictures.push_back({picture.mType, picture.mMimeType.Str(), picture.mOffset,
                                         picture.mSize, picture.mEncoding});
    description.mProtocolInfo = aResult.mDLNAInfo.Str();
    return description;
}

// aStats may point into aOutcome itself, as it does for an unrecognised file. That works because
// only the status and the error are changed here, never the measured counts.
void Fail(const std::string& aPath, ProbeStatus aStatus, const std::string& aError,
          const ProbeStats* aStats, ProbeRenderer& aRenderer, ProbeOutcome& aOutcome) {
    aOutcome.mStatus = aStatus;
    aOutcome.mError = aError;
    aRenderer.Failure(aPath, aError, aStats);
}

// A FIFO would block the open and a device is no media file: both are told
// apart before the file is opened, in the words the scan uses.
// aInfo gets what stat(2) says of the path (all zero when it fails).
bool IsSpecial(const std::string& aPath, std::string& aReason, struct stat& aInfo) {
    ShortPath path(aPath);
    // stat(2) follows links, so a link to a FIFO is caught as a FIFO.
    if (::stat(path.CStr(), &aInfo) != 0) {
        // A failed stat is no verdict: the open that follows gives the system's reason. The zeroed
        // mode also fails S_ISREG in ProbeFile, which keeps a size and time that were never read
        // out of the record.
        aInfo = {};
        return false;
    }
    const char* reason = SpecialFileReason(aInfo.st_mode);
    if (!reason) return false;
    aReason = reason;
    return true;
}

}  // namespace

const char* SpecialFileReason(mode_t aMode) {
    if (S_ISREG(aMode) || S_ISDIR(aMode)) return nullptr;
    if (S_ISFIFO(aMode)) return "not a regular file (FIFO)";
    if (S_ISCHR(aMode)) return "not a regular file (character device)";
    if (S_ISBLK(aMode)) return "not a regular file (block device)";
    if (S_ISSOCK(aMode)) return "not a regular file (socket)";
    return "not a regular file";
}

// The order matters: the special file check comes before anything that could open the path, and
// the playlist check before the stream is opened, since ProbePlaylist takes the path and not a
// stream.
ProbeOutcome ProbeFile(const std::string& aPath, const ProbeOptions& aOptions,
                       ProbeRenderer& aRenderer) {
    ProbeOutcome outcome;
    std::string special;
    struct stat facts;
    if (IsSpecial(aPath, special, facts)) {
        Fail(aPath, kProbe_Unreadable, special, nullptr, aRenderer, outcome);
        return outcome;
    }
    if (IsPlaylistProbe(aPath, aOptions.mForcedType))
        return ProbePlaylist(aPath, aOptions, aRenderer);
    qvFileMediaStream stream;
    int error = 0;
    ShortPath shortPath(aPath);
    if (!stream.Open(shortPath.CStr(), &error)) {
        Fail(aPath, kProbe_Unreadable, std::strerror(error), nullptr, aRenderer, outcome);
        return outcome;
    }
    qvParseRequest request;
    // Borrowed, not copied: aPath has to outlive the parse, which it does as the caller's string.
    request.mPath = aPath.c_str();
    request.mForcedType = aOptions.mForcedType;
    // The request holds non-const pointers while the options come in as const. The casts make no
    // copy, so the registry is handed the caller's own lists.
    request.mProperties = const_cast<qvPropertyList*>(&aOptions.mProperties);
    request.mManager = const_cast<qvMediaParserManager*>(&aOptions.mManager);
    // Only the parse is timed, not the stat or the open. A steady clock keeps the difference right
    // when the system time is set meanwhile.
    auto start = std::chrono::steady_clock::now();
    qvParseResult result = qvParserRegistry_Parse(stream, request);
    auto end = std::chrono::steady_clock::now();
    // Takes over the raw pointer at once, so that each return below, and an exception too, frees
    // the info.
    std::unique_ptr<qvMediaInfo> info(result.mInfo);
    outcome.mMilliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    outcome.mBytesRead = stream.GetBytesRead();
    outcome.mReads = stream.GetReadCount();
    outcome.mSeeks = stream.GetSeekCount();
    // Points at the ProbeStats base of outcome, filled just above. Null only keeps the counts out
    // of the rendered output; the outcome carries them either way.
    const ProbeStats* stats = aOptions.mfStats ? &outcome : nullptr;
    if (!info) {
        Fail(aPath, kProbe_NotRecognised, "not recognised", stats, aRenderer, outcome);
        return outcome;
    }
    outcome.mStatus = kProbe_Recognised;
    outcome.mParser = result.mType.Str();
    outcome.mMimeType = info->GetCString(kqvInfo_MimeType).Str();
    outcome.mClassName = info->GetCString(kqvInfo_ClassName).Str();
    outcome.mProfile = info->GetCString(kqvInfo_DLNA).Str();
    outcome.mVideoCodec = info->GetCString(kqvInfo_VideoCodec).Str();
    outcome.mAudioCodec = info->GetCString(kqvInfo_AudioCodec).Str();
    // Milliseconds win whenever the key is there, even with the value 0. Otherwise the seconds are
    // widened to 64 bits before the multiplication: 4294968 s gives 4294968000 ms, which 32 bits
    // could not hold. With neither key the duration is 0.
    outcome.mDurationMs = info->Has(kqvInfo_DurationMs)
                              ? info->GetUInt32(kqvInfo_DurationMs, 0)
                              : static_cast<qvuint64>(info->GetUInt32(kqvInfo_Duration, 0)) * 1000;
    outcome.mWidth = info->GetUInt32(kqvInfo_Width, 0);
    outcome.mHeight = info->GetUInt32(kqvInfo_Height, 0);
    outcome.mTitle = info->GetCString(kqvInfo_Title).Str();
    outcome.mArtist = info->GetCString(kqvInfo_Creator).Str();
    outcome.mAlbum = info->GetCString(kqvInfo_Album).Str();
    ProbeDescription description = Gather(result, *info);
    // The facts come from the stat made before the parse, so no second one is needed here.
    if (aOptions.mfFileFacts && S_ISREG(facts.st_mode)) {
        description.mfFileFacts = true;
        description.mFileSize = static_cast<qvuint64>(facts.st_size);
        description.mModified = static_cast<qvint64>(facts.st_mtime);
    }
    description.mSubtitles = SubtitleTracksOf(*info);
    description.mSubtitleFiles = SubtitleFilesOf(aPath, *info);
    aRenderer.Record(aPath, description, stats);
    return outcome;
}

// Parses once and renders twice: the tee feeds both string sinks from the same probe.
ProbeOutcome ProbeFile(const std::string& aPath, const ProbeOptions& aOptions) {
    StringSink json, text;
    JsonRenderer jsonRenderer(json);
    TextRenderer textRenderer(text);
    TeeRenderer both(jsonRenderer, textRenderer);
    ProbeOutcome outcome = ProbeFile(aPath, aOptions, both);
    outcome.mJson = json.mText;
    // Drops the line feed that JsonRenderer ends its line with. The test for empty comes first
    // because back() on an empty string is undefined.
    if (!outcome.mJson.empty() && outcome.mJson.back() == '\n') outcome.mJson.pop_back();
    outcome.mText = text.mText;
    return outcome;
}

// Rethrows the exception being handled to sort it by type; with none being handled, the bare throw
// would end the program. The two memory cases stand before std::exception, their base, which would
// otherwise catch them. A length_error counts as memory too: a container was asked for more than
// it can ever hold.
std::string ToolFailureReason() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::length_error&) {
        return "out of memory";
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "internal error";
    }
}

// Starts from a fresh outcome, so the counts of a probe that broke off are not reported.
ProbeOutcome ToolFailure(const std::string& aPath, const std::string& aReason,
                         ProbeRenderer& aRenderer) {
    ProbeOutcome outcome;
    Fail(aPath, kProbe_Unreadable, aReason, nullptr, aRenderer, outcome);
    return outcome;
}

ProbeOutcome ProbeFileSafely(const std::string& aPath, const ProbeOptions& aOptions,
                             ProbeRenderer& aRenderer) {
    std::string reason;
    try {
        return ProbeFile(aPath, aOptions, aRenderer);
    } catch (...) {
        // Only the text is kept. The failure is rendered after the handler, when the exception is
        // gone and unwinding has already released ProbeFile's stream and info. An exception thrown
        // by that rendering does reach the caller.
        reason = ToolFailureReason();
    }
    return ToolFailure(aPath, reason, aRenderer);
}
