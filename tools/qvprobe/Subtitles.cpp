/*
 * Gathers the subtitle tracks named in a media record and the subtitle files beside a video, and
 * writes either list out. The two gathering functions return plain lists, and the writers work
 * from those lists alone, so one list can serve both JSON and text.
 */
#include "tools/qvprobe/Subtitles.h"

#include "frame/qvInfoKeys.h"
#include "tools/qvprobe/Render.h"

std::vector<SubtitleTrackView> SubtitleTracksOf(const qvMediaInfo& aInfo) {
    std::vector<SubtitleTrackView> tracks;
    const uint32 count = aInfo.GetUInt32(kqvInfo_SubtitleTrackCount, 0);
    // Track numbers start at 1, and a count above kqvAudioMaxTrack is cut there. A track without
    // codec or language is still added, so list position is track number minus one.
    for (uint32 track = 1; track <= count && track <= kqvAudioMaxTrack; ++track) {
        SubtitleTrackView view;
        view.mCodec = aInfo.GetCString(qvInfoSubtitleID(track, kqvInfo_Subtitle)).Str();
        view.mLanguage = aInfo.GetCString(qvInfoSubtitleID(track, kqvInfo_SubtitleLanguage)).Str();
        const uint32 flags = aInfo.GetUInt32(qvInfoSubtitleID(track, kqvInfo_SubtitleFlags), 0);
        view.mfDefault = (flags & kSubtitleFlag_Default) != 0;
        view.mfForced = (flags & kSubtitleFlag_Forced) != 0;
        tracks.push_back(view);
    }
    return tracks;
}

std::vector<qvSubtitleSideFile> SubtitleFilesOf(const std::string& aPath,
                                                const qvMediaInfo& aInfo) {
    // Records of other classes return before any search for side files is made.
    if (aInfo.GetCString(kqvInfo_ClassName) != kqvClassName_VideoItem) return {};
    return qvSubtitle_ListSideFiles(aPath.c_str());
}

void WriteJsonSubtitles(JsonWriter& aJson, const std::vector<SubtitleTrackView>& aTracks) {
    // No tracks means no "subtitles" key at all, rather than an empty array.
    if (aTracks.empty()) return;
    aJson.Key("subtitles").BeginArray();
    for (const SubtitleTrackView& track : aTracks) {
        aJson.BeginObject();
        aJson.Key("codec").String(track.mCodec);
        aJson.Key("language").String(track.mLanguage);
        aJson.Key("forced").Bool(track.mfForced);
        aJson.Key("default").Bool(track.mfDefault);
        aJson.EndObject();
    }
    aJson.EndArray();
}

void WriteJsonSubtitleFiles(JsonWriter& aJson, const std::vector<qvSubtitleSideFile>& aFiles) {
    if (aFiles.empty()) return;
    aJson.Key("subtitleFiles").BeginArray();
    for (const qvSubtitleSideFile& file : aFiles) {
        aJson.BeginObject();
        WriteJsonPath(aJson, "file", "filePath", file.mPath.Str());
        aJson.Key("format").String(file.mFormat.Str());
        aJson.Key("language").String(file.mLanguage.Str());
        aJson.Key("forced").Bool(file.mfForced);
        if (!file.mIndexPath.IsEmpty())
            WriteJsonPath(aJson, "index", "indexPath", file.mIndexPath.Str());
        aJson.EndObject();
    }
    aJson.EndArray();
}

// With format "SRT", language "en" and the forced flag, a line ends in "(SRT, en, forced)"; with
// neither of the last two, in "(SRT)". An empty list gives an empty string.
std::string SubtitleFilesText(const std::vector<qvSubtitleSideFile>& aFiles) {
    std::string text;
    for (const qvSubtitleSideFile& file : aFiles) {
        text += "  subtitle file: " + Printable(file.mPath.Str()) + " (" + file.mFormat.Str();
        if (!file.mLanguage.IsEmpty()) text += ", " + file.mLanguage.Str();
        if (file.mfForced) text += ", forced";
        text += ")\n";
    }
    return text;
}
