/*
 * Tallies the outcome of each scanned file and renders the totals as terminal text or JSON. Each
 * outcome goes through ScanSummary::Add, which puts the file in one of three groups; only
 * recognised files reach the per-property tables, while failures are grouped by reason with a
 * bounded number of paths. KeepFileLists has to come before the first Add, since paths passed
 * earlier are not kept. Finish supplies the time, jobs and walk counts, so it has to come before
 * Text or Json, which only read the state and show zeros there otherwise.
 */
#include "tools/qvprobe/ScanSummary.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>

#include "tools/qvprobe/HumanText.h"
#include "tools/qvprobe/JsonWriter.h"
#include "tools/qvprobe/Render.h"

namespace {

const char kNone[] = "(none)";

std::string OrNone(const std::string& aValue) {
    return aValue.empty() ? kNone : aValue;
}

// "DLNA.ORG_PN=MP3" counts as "MP3": readers take the text after the first "=".
std::string ProfileName(const std::string& aValue) {
    // Only the first "=" splits, so "A=B=C" gives "B=C"; a value without one is taken whole, and
    // nothing after it counts as "(none)".
    size_t equals = aValue.find('=');
    return OrNone(equals == std::string::npos ? aValue : aValue.substr(equals + 1));
}

// A scan with no measured time gives 0 rather than a division by zero, whose infinity JSON cannot
// hold.
double PerSecond(qvuint64 aCount, double aSeconds) {
    return aSeconds > 0 ? static_cast<double>(aCount) / aSeconds : 0;
}

double PerFile(qvuint64 aBytes, qvuint64 aFiles) {
    return aFiles > 0 ? static_cast<double>(aBytes) / static_cast<double>(aFiles) : 0;
}

// Every value in name order, or with aRows the aRows largest counts first.
void TextCounts(std::string& aOut, const char* aTitle, const ScanCount& aCount, size_t aRows) {
    if (aCount.mCounts.empty()) return;
    aOut += std::string(aTitle) + ":\n";
    std::vector<std::pair<std::string, qvuint64>> rows(aCount.mCounts.begin(),
                                                       aCount.mCounts.end());
    if (aRows) {
        // The rows leave the map in name order and the sort is stable, so values with equal counts
        // stay in name order.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
    }
    // With aRows 10 and 14 values, 10 are shown and the last line says "and 4 more"; aRows 0 shows
    // all 14.
    size_t shown = aRows && rows.size() > aRows ? aRows : rows.size();
    for (size_t i = 0; i < shown; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%10llu  ",
                      static_cast<unsigned long long>(rows[i].second));
        aOut += line + Printable(rows[i].first) + "\n";
    }
    if (shown < rows.size())
        aOut += "            and " + std::to_string(rows.size() - shown) +
                " more (--summary has all)\n";
}

// The heading gives the full count, not the number of lines: 1,500 files failing for one reason
// read "(1500)", then 1,000 paths, then "and 500 more".
void TextList(std::string& aOut, const char* aTitle, const ScanFailures& aFailures) {
    if (aFailures.Empty()) return;
    aOut += std::string(aTitle) + " (" + std::to_string(aFailures.Count()) + "):\n";
    for (const ScanListed& item : aFailures.Listed())
        aOut += "  " + Printable(item.mPath) + ": " + item.mReason + "\n";
    if (aFailures.Unlisted()) aOut += "  and " + std::to_string(aFailures.Unlisted()) + " more\n";
}

// An empty table is still written, as an empty object, where the text view leaves out the whole
// table.
void JsonCounts(JsonWriter& aJson, const char* aKey, const ScanCount& aCount) {
    aJson.Key(aKey).BeginObject();
    for (const auto& count : aCount.mCounts) aJson.Key(count.first.c_str()).UInt(count.second);
    aJson.EndObject();
}

// The listed files under aKey, and how many more were only counted under
// aKey + "Unlisted" when any were.
void JsonList(JsonWriter& aJson, const char* aKey, const ScanFailures& aFailures) {
    aJson.Key(aKey).BeginArray();
    for (const ScanListed& item : aFailures.Listed()) {
        aJson.BeginObject();
        WriteJsonPath(aJson, "file", "filePath", item.mPath);
        aJson.Key("reason").String(item.mReason).EndObject();
    }
    aJson.EndArray();
    if (aFailures.Unlisted())
        aJson.Key((std::string(aKey) + "Unlisted").c_str()).UInt(aFailures.Unlisted());
}

// "H.264 / AAC" for a film, "PCM" for a song, "(none)" for a picture, in
// the names people know the codecs by: one bar for H.264 whether a
// container says "AVC1" or "H264" (the records keep their own names).
std::string CodecName(const ProbeOutcome& aOutcome) {
    std::string video = HumanCodecName(aOutcome.mVideoCodec);
    std::string audio = HumanCodecName(aOutcome.mAudioCodec);
    if (video.empty()) return OrNone(audio);
    if (audio.empty()) return video;
    return video + " / " + audio;
}

}  // namespace

// The count covers every file, while the kept paths are the first 200 in the order they were
// added, not in name order: the 201st is counted but not listed.
void ScanCount::Add(const std::string& aValue, const std::string& aPath, bool afKeepPath) {
    ++mCounts[aValue];
    if (!afKeepPath) return;
    std::vector<std::string>& paths = mPaths[aValue];
    if (paths.size() < kScanListedPaths) paths.push_back(aPath);
}

void ScanFailures::Add(const std::string& aPath, const std::string& aReason) {
    ++mCount;
    auto found = mReasons.find(aReason);
    if (found == mReasons.end()) {
        // Once 64 reasons exist, a new one shares the kOtherReasons entry; emplace returns that
        // entry when it is already there, so the map stops at 65. Reasons met before the limit
        // keep their own entry.
        const std::string& key = mReasons.size() < kScanReasons ? aReason : kOtherReasons;
        found = mReasons.emplace(key, Reason()).first;
    }
    Reason& reason = found->second;
    ++reason.mCount;
    // In a full set, a path that sorts at or after the largest is only counted, and a smaller one
    // pushes the largest out. The counts are already raised by then, so Unlisted takes in whatever
    // is dropped.
    if (reason.mPaths.size() == kScanListedPerReason) {
        if (!(aPath < *reason.mPaths.rbegin())) return;
        reason.mPaths.erase(std::prev(reason.mPaths.end()));
    }
    reason.mPaths.insert(aPath);
}

std::vector<ScanListed> ScanFailures::Listed() const {
    std::vector<ScanListed> list;
    for (const auto& reason : mReasons) {
        for (const std::string& path : reason.second.mPaths) list.push_back({path, reason.first});
    }
    // The map groups by reason, so the paths are sorted again across reasons; the reason breaks
    // ties, which std::sort would otherwise leave in unspecified order.
    std::sort(list.begin(), list.end(), [](const ScanListed& a, const ScanListed& b) {
        return a.mPath != b.mPath ? a.mPath < b.mPath : a.mReason < b.mReason;
    });
    return list;
}

qvuint64 ScanFailures::Unlisted() const {
    qvuint64 listed = 0;
    for (const auto& reason : mReasons) listed += reason.second.mPaths.size();
    return mCount - listed;
}

void ScanSummary::Add(const std::string& aPath, const ProbeOutcome& aOutcome) {
    ++mFiles;
    // Bytes are added before the status is looked at, so the average per file covers failed files
    // too.
    mBytesRead += aOutcome.mBytesRead;
    if (aOutcome.mStatus == kProbe_Unreadable) {
        mUnreadable.Add(aPath, aOutcome.mError);
        return;
    }
    if (aOutcome.mStatus == kProbe_NotRecognised) {
        mNotRecognised.Add(aPath, aOutcome.mError);
        return;
    }
    ++mRecognised;
    // Each recognised file adds exactly one to each of the five tables, with "(none)" standing in
    // for an empty value, so each table sums to mRecognised.
    mByParser.Add(OrNone(aOutcome.mParser), aPath, mfKeepLists);
    mByMimeType.Add(OrNone(aOutcome.mMimeType), aPath, mfKeepLists);
    mByClass.Add(OrNone(aOutcome.mClassName), aPath, mfKeepLists);
    mByProfile.Add(ProfileName(aOutcome.mProfile), aPath, mfKeepLists);
    mByCodec.Add(CodecName(aOutcome), aPath, mfKeepLists);
}

void ScanSummary::SetOrigin(const std::vector<std::string>& aRoots, qvint64 aStarted,
                            const std::string& aVersion) {
    mRoots = aRoots;
    mStarted = aStarted;
    mVersion = aVersion;
}

std::string ScanSummary::StartedText() const {
    if (mStarted == 0) return std::string();
    std::time_t started = static_cast<std::time_t>(mStarted);
    struct tm utc;
    // gmtime_r fills the caller's buffer instead of a shared static one, and returns null when the
    // year does not fit; that too gives an empty text.
    if (!gmtime_r(&started, &utc)) return std::string();
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

// Skipped paths stay out of mFiles and do not affect AllRecognised.
void ScanSummary::AddSkipped(const std::string& aPath, const std::string& aReason) {
    mSkipped.Add(aPath, aReason);
}

void ScanSummary::Finish(double aSeconds, unsigned aJobs, const ScanWalkCounts& aWalk) {
    mSeconds = aSeconds;
    mJobs = aJobs;
    mWalk = aWalk;
}

// aRows shortens only the count tables; the failure lists print every path that was kept. The
// codec counts are not printed here but are in Json.
std::string ScanSummary::Text(size_t aRows) const {
    char line[320];
    std::snprintf(
        line, sizeof line,
        "scan: %llu files in %.2f s with %u jobs (%.0f files/s): %llu recognised, %llu not "
        "recognised, %llu not readable\n"
        "scan: %llu bytes read (%.0f per file); %llu folders, %llu entries filtered out, "
        "%llu links not followed\n",
        static_cast<unsigned long long>(mFiles), mSeconds, mJobs, PerSecond(mFiles, mSeconds),
        static_cast<unsigned long long>(mRecognised),
        static_cast<unsigned long long>(mNotRecognised.Count()),
        static_cast<unsigned long long>(mUnreadable.Count()),
        static_cast<unsigned long long>(mBytesRead), PerFile(mBytesRead, mFiles),
        static_cast<unsigned long long>(mWalk.mFolders),
        static_cast<unsigned long long>(mWalk.mFiltered),
        static_cast<unsigned long long>(mWalk.mLinksNotFollowed));
    std::string out = line;
    TextCounts(out, "by parser", mByParser, aRows);
    TextCounts(out, "by MIME type", mByMimeType, aRows);
    TextCounts(out, "by UPnP class", mByClass, aRows);
    TextCounts(out, "by DLNA profile", mByProfile, aRows);
    TextList(out, "not recognised", mNotRecognised);
    TextList(out, "could not be read", mUnreadable);
    TextList(out, "passed over", mSkipped);
    return out;
}

std::string ScanSummary::Json() const {
    JsonWriter json;
    json.BeginObject();
    json.Key("files").UInt(mFiles);
    json.Key("recognised").UInt(mRecognised);
    json.Key("notRecognised").UInt(mNotRecognised.Count());
    json.Key("unreadable").UInt(mUnreadable.Count());
    JsonCounts(json, "byParser", mByParser);
    JsonCounts(json, "byMimeType", mByMimeType);
    JsonCounts(json, "byClass", mByClass);
    JsonCounts(json, "byProfile", mByProfile);
    JsonCounts(json, "byCodec", mByCodec);
    JsonList(json, "notRecognisedFiles", mNotRecognised);
    JsonList(json, "unreadableFiles", mUnreadable);
    JsonList(json, "skipped", mSkipped);
    json.Key("folders").UInt(mWalk.mFolders);
    json.Key("filteredOut").UInt(mWalk.mFiltered);
    json.Key("linksNotFollowed").UInt(mWalk.mLinksNotFollowed);
    json.Key("jobs").UInt(mJobs);
    json.Key("seconds").Float(mSeconds);
    json.Key("filesPerSecond").Float(PerSecond(mFiles, mSeconds));
    json.Key("bytesRead").UInt(mBytesRead);
    json.Key("bytesPerFile").Float(PerFile(mBytesRead, mFiles));
    // Without SetOrigin, "scanned", "started" and "version" are left out altogether, so a reader
    // has to treat these keys as optional.
    if (!mRoots.empty()) {
        json.Key("scanned").BeginArray();
        for (const std::string& root : mRoots) json.String(root);
        json.EndArray();
    }
    if (mStarted) json.Key("started").String(StartedText());
    if (!mVersion.empty()) json.Key("version").String(mVersion);
    json.EndObject();
    return json.Text();
}
