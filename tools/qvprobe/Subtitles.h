// The subtitles of a record, for the prober: the subtitle tracks the record
// lists ("sn", "su"/"sl"/"sg" and their per-track keys) and the subtitle files
// beside a video.
#pragma once

#include <string>
#include <vector>

#include "misc/qvSubtitle_SideFiles.h"
#include "platform/framework/qvMediaInfo.h"
#include "tools/qvprobe/JsonWriter.h"

struct SubtitleTrackView {
    std::string mCodec;     // empty when the container's codec has no name
    std::string mLanguage;  // empty when none
    bool mfDefault = false;
    bool mfForced = false;
};

// Tracks 1 to 9 of the record (the count may say more).
std::vector<SubtitleTrackView> SubtitleTracksOf(const qvMediaInfo& aInfo);
// The files beside aPath when the record is a video's, else none.
std::vector<qvSubtitleSideFile> SubtitleFilesOf(const std::string& aPath, const qvMediaInfo& aInfo);

// "subtitles": [{"codec", "language", "forced", "default"}], when there are any.
void WriteJsonSubtitles(JsonWriter& aJson, const std::vector<SubtitleTrackView>& aTracks);
// "subtitleFiles": [{"file", "format", "language", "forced", "index"}], when
// there are any; a name that is not UTF-8 also as "filePath" in base64.
void WriteJsonSubtitleFiles(JsonWriter& aJson, const std::vector<qvSubtitleSideFile>& aFiles);
// Lines of the text view, one per file.
std::string SubtitleFilesText(const std::vector<qvSubtitleSideFile>& aFiles);
