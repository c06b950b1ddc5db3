// Subtitle files beside a video: the files in the video's directory whose
// names are the video's base name, a dot, then optional parts and a subtitle
// extension ("film.srt", "film.en.srt", "film.eng.forced.ass" beside
// "film.mkv"). Found by one read of the directory; no file is opened.
#pragma once

#include <vector>

#include "platform/util/qvCString.h"
#include "platform/util/qvExport.h"

struct QV_EXPORT qvSubtitleSideFile {
    qvCString mPath;        // the directory of the video, "/" and the file's name
    qvCString mFormat;      // "SUBRIP", "ASS", "SSA", "WEBVTT", "SAMI" or "VOBSUB"
    qvCString mLanguage;    // ISO 639-2 code from the name's parts, empty when none
    bool mfForced = false;  // "forced" is one of the name's parts
    qvCString mIndexPath;   // VobSub: the .idx file that goes with the .sub
};

// The subtitle files beside aVideoPath, by name. Extensions are matched in
// any case, the base name exactly. A .sub file counts only with its .idx
// (VobSub); directories are not listed. A path whose directory cannot be read
// (not on a local file system, or no such directory) gives an empty list.
QV_EXPORT std::vector<qvSubtitleSideFile> qvSubtitle_ListSideFiles(const char* aVideoPath);

// True when aName (a file name without directory) ends in one of the
// extensions listed above, .idx included: a file the lister may report
// as part of a video, not a media file of its own.
QV_EXPORT bool qvSubtitle_IsSideFileName(const char* aName);
