/*
 * Finds the subtitle files that belong to a video by comparing file names. The lister splits the
 * video's path into directory and base name, collects the matching names in one pass over the
 * directory and sorts them. A second pass over those names maps the extension to a format, pairs a
 * .sub with its index, checks for a regular file and reads language and forced mark from the
 * middle of the name. The test for a single name uses the same extension table, plus the index
 * extension.
 */
#include "misc/qvSubtitle_SideFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "frame/qvLanguage.h"

namespace {

struct SubtitleExtension {
    const char* mExtension;  // lower case, without the dot
    const char* mFormat;
};

constexpr SubtitleExtension kExtensions[] = {
    {"srt", "SUBRIP"}, {"ass", "ASS"},  {"ssa", "SSA"},
    {"vtt", "WEBVTT"}, {"smi", "SAMI"}, {"sub", "VOBSUB"},
};
constexpr const char* kIndexExtension = "idx";

// Bounds on one directory: entries looked at, and names kept.
constexpr uint32 kMaxDirectoryEntries = 100000;
constexpr size_t kMaxCandidates = 256;

// Only aText is folded, and only A to Z, so aLower must already be lower case.
bool EqualsNoCase(const std::string& aText, const char* aLower) {
    if (aText.size() != std::strlen(aLower)) return false;
    for (size_t i = 0; i < aText.size(); ++i) {
        char c = aText[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != aLower[i]) return false;
    }
    return true;
}

const SubtitleExtension* FindExtension(const std::string& aExtension) {
    for (const SubtitleExtension& row : kExtensions) {
        if (EqualsNoCase(aExtension, row.mExtension)) return &row;
    }
    return nullptr;
}

std::string ExtensionOf(const std::string& aName) {
    size_t dot = aName.rfind('.');
    return dot == std::string::npos ? std::string() : aName.substr(dot + 1);
}

std::string StemOf(const std::string& aName) {
    size_t dot = aName.rfind('.');
    return dot == std::string::npos ? aName : aName.substr(0, dot);
}

bool IsRegularFile(const std::string& aPath) {
    struct stat info;
    return ::stat(aPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The language and the forced mark among the dot-separated parts between
// the base name and the extension: the first part that is a language code
// gives the language.
void ReadNameParts(const std::string& aParts, qvSubtitleSideFile& aFile) {
    size_t at = 0;
    // The bound is inclusive, yet the loop ends, as the last part moves at to size + 1: for
    // "eng.forced" the parts start at 0 and 4, then at becomes 11.
    while (at <= aParts.size()) {
        size_t dot = aParts.find('.', at);
        if (dot == std::string::npos) dot = aParts.size();
        const std::string part = aParts.substr(at, dot - at);
        char code[4];
        if (EqualsNoCase(part, "forced")) {
            aFile.mfForced = true;
        } else if (aFile.mLanguage.IsEmpty() &&
                   qvLanguage_IsKnown(part.c_str(), static_cast<uint32>(part.size())) &&
                   qvLanguage_ToISO639_2(part.c_str(), static_cast<uint32>(part.size()), code)) {
            aFile.mLanguage = code;
        }
        at = dot + 1;
    }
}

}  // namespace

bool qvSubtitle_IsSideFileName(const char* aName) {
    if (!aName) return false;
    const std::string extension = ExtensionOf(aName);
    return FindExtension(extension) || EqualsNoCase(extension, kIndexExtension);
}

std::vector<qvSubtitleSideFile> qvSubtitle_ListSideFiles(const char* aVideoPath) {
    std::vector<qvSubtitleSideFile> files;
    if (!aVideoPath || !*aVideoPath) return files;
    const std::string path(aVideoPath);
    // For "/film.mkv" the directory is empty and "/" is opened; for "film.mkv" it is "." while the
    // prefix stays empty, so the reported paths remain relative without a "./".
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string video = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string base = StemOf(video);
    // A video name without a dot leaves base equal to video, and ".mkv" leaves it empty; both give
    // an empty list.
    if (base.empty() || base == video) return files;

    // The one read of the directory: names that begin with the base name
    // and a dot.
    DIR* dir = ::opendir(directory.empty() ? "/" : directory.c_str());
    if (!dir) return files;
    std::vector<std::string> names;
    uint32 seen = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (++seen > kMaxDirectoryEntries || names.size() >= kMaxCandidates) break;
        const std::string name(entry->d_name);
        // With base "film", "film.srt" passes and "film2.srt" fails. The size test comes first, so
        // the index of the dot exists and something follows it.
        if (name.size() > base.size() + 1 && name.compare(0, base.size(), base) == 0 &&
            name[base.size()] == '.' && name != video)
            names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order; sorting makes the order of the result repeatable.
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        const SubtitleExtension* row = FindExtension(ExtensionOf(name));
        if (!row) continue;
        qvSubtitleSideFile file;
        file.mPath = qvCString(prefix + name);
        file.mFormat = row->mFormat;
        if (std::strcmp(row->mExtension, "sub") == 0) {
            // VobSub pictures need their index; a .sub alone is no VobSub.
            const std::string stem = StemOf(name);
            // The index is sought among the names already collected, which saves a second
            // directory read; its stem must match exactly, its extension in any case.
            auto index = std::find_if(names.begin(), names.end(), [&](const std::string& aOther) {
                return StemOf(aOther) == stem && EqualsNoCase(ExtensionOf(aOther), kIndexExtension);
            });
            if (index == names.end() || !IsRegularFile(prefix + *index)) continue;
            file.mIndexPath = qvCString(prefix + *index);
        }
        if (!IsRegularFile(prefix + name)) continue;
        const size_t partsStart = base.size() + 1;
        const size_t partsEnd = name.rfind('.');
        // Without middle parts the last dot is the one after the base name: "film.srt" gives start
        // 5 and end 4, "film.en.srt" gives 5 and 7, hence "en".
        if (partsEnd > partsStart)
            ReadNameParts(name.substr(partsStart, partsEnd - partsStart), file);
        files.push_back(file);
    }
    return files;
}
