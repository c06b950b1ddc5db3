/*
 * Decides whether a file is to be read as a playlist and, if so, reads it entry by entry into a
 * renderer. IsPlaylistProbe is to be asked first, since ProbePlaylist takes any forced type to
 * mean M3U. Both use the same factory, so recognition by extension and the choice of parser agree.
 * During ParseAll entries go through RelayEntry straight to the renderer, and the totals follow in
 * PlaylistEnd.
 */
#include "tools/qvprobe/PlaylistProbe.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "platform/streams/qvFileStream.h"
#include "platform/util/qvPathName.h"
#include "playlist/M3UParser.h"
#include "tools/qvprobe/LongPath.h"

namespace {

const PlaylistParserFactory& Factory() {
    // Built once on first use, which C++ guards against concurrent callers.
    static const PlaylistParserFactory sFactory = [] {
        PlaylistParserFactory factory;
        M3UParser::RegisterTo(&factory);
        // The library registers the M3U parser for ".m3u"; HLS playlists are
        // named ".m3u8" (RFC 8216, 4) and read by the same parser.
        factory.Register(M3UParser::Create, "application/vnd.apple.mpegurl", "m3u8");
        return factory;
    }();
    return sFactory;
}

struct EntryRelay {
    ProbeRenderer* mRenderer;
    qvuint64 mCount = 0;
};

bool RelayEntry(PlaylistParserEntry* aEntry, void* aUserData) {
    EntryRelay* relay = static_cast<EntryRelay*>(aUserData);
    relay->mRenderer->PlaylistEntry(*aEntry);
    ++relay->mCount;
    return false;
}

// A forced "M3U" reads the file as the factory's M3U type, whatever its name.
PlaylistParser* CreateParser(const std::string& aPath, const char* aForcedType, qvStream* aStream) {
    if (aForcedType) return Factory().CreateForMimeType(M3UParser::kMimeType, aStream);
    qvCString extension = qvPathName(aPath.c_str()).GetExtension();
    return Factory().CreateForExtension(extension.Str().c_str(), aStream);
}

}  // namespace

bool IsPlaylistProbe(const std::string& aPath, const char* aForcedType) {
    // A forced type decides alone: another type makes even a .m3u file no playlist here.
    if (aForcedType) return std::strcmp(aForcedType, kPlaylistProbeType) == 0;
    qvCString extension = qvPathName(aPath.c_str()).GetExtension();
    return !extension.IsEmpty() && Factory().HandlesExtension(extension.Str().c_str());
}

ProbeOutcome ProbePlaylist(const std::string& aPath, const ProbeOptions& aOptions,
                           ProbeRenderer& aRenderer) {
    ProbeOutcome outcome;
    qvFileStream stream;
    int error = 0;
    ShortPath shortPath(aPath);
    // A file that cannot be opened gets Failure and no PlaylistBegin; once PlaylistBegin is
    // called, PlaylistEnd follows even after a read error.
    if (!stream.Open(shortPath.CStr(), &error)) {
        outcome.mStatus = kProbe_Unreadable;
        outcome.mError = std::strerror(error);
        aRenderer.Failure(aPath, outcome.mError, nullptr);
        return outcome;
    }
    // Declared after the stream, so the parser is destroyed first and the stream it was given
    // outlives it.
    std::unique_ptr<PlaylistParser> parser(CreateParser(aPath, aOptions.mForcedType, &stream));
    EntryRelay relay{&aRenderer};
    aRenderer.PlaylistBegin(aPath, kPlaylistProbeType);
    // The time covers rendering too, as entries are shown from inside ParseAll.
    auto start = std::chrono::steady_clock::now();
    if (parser) parser->ParseAll(RelayEntry, &relay);
    auto end = std::chrono::steady_clock::now();
    outcome.mMilliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    outcome.mBytesRead = stream.GetBytesRead();
    outcome.mReads = stream.GetReadCount();
    outcome.mSeeks = stream.GetSeekCount();
    outcome.mParser = kPlaylistProbeType;
    outcome.mMimeType = M3UParser::kMimeType;
    outcome.mStatus = kProbe_Recognised;
    // The cast needs every parser the factory makes to be an M3UParser. A null parser is reported
    // as a read error as well.
    const M3UParser* m3u = static_cast<const M3UParser*>(parser.get());
    if (!m3u || m3u->GotError()) {
        // The entries read before the failure have been shown.
        outcome.mStatus = kProbe_Unreadable;
        outcome.mError = "read error";
    }
    aRenderer.PlaylistEnd(relay.mCount, outcome.mError, aOptions.mfStats ? &outcome : nullptr);
    return outcome;
}
