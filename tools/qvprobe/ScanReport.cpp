/*
 * Turns a finished ScanSummary into one HTML page with its style inside, returned as a string.
 * ScanReportPage puts the fragments together: where the scan came from, a table of totals, a
 * section for each grouping and the lists of failures. A grouping goes through ByCount, which
 * sorts its values by count, then Bars, which draws them as SVG, and PathList, which lists the
 * paths of each value. The text shown is formatted for people, while data attributes carry fixed
 * keys and plain digits for scripts. Nothing here writes to a file or changes the summary.
 */
#include "tools/qvprobe/ScanReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "tools/qvprobe/Render.h"
#include "tools/qvprobe/ScanProgress.h"

namespace {

// Failures listed on the page; the rest are counted.
constexpr size_t kListedFailures = 1000;
// The step from one row to the next; the bar itself is drawn 4 less, 18 high, which leaves the gap
// between bars.
constexpr int kBarHeight = 22;
// The column left of the bars, where labels are right-aligned and end 6 units before the bar
// begins.
constexpr int kLabelWidth = 260;
// The length of the longest bar; the others are scaled to it.
constexpr int kBarWidth = 380;

// The class names are tied to the markup built below: Bars picks "bar" or "none" for each
// rectangle, and "reason" and "more" come from the lists.
const char kStyle[] =
    "body{font:14px/1.4 sans-serif;margin:2em auto;max-width:60em;color:#222;background:#fff}"
    "h1{font-size:1.6em}h2{font-size:1.2em;margin-top:2em;border-bottom:1px solid #ccc}"
    "table.totals td{text-align:right;padding:0 1em}table.totals th{text-align:left}"
    "svg{display:block;margin:.5em 0}svg text{font:12px sans-serif}"
    "rect.bar{fill:#3a7bd5}rect.none{fill:#b0b0b0}"
    "details{margin:.2em 0}summary{cursor:pointer}ul{margin:.2em 0 .5em;font-size:12px}"
    "li{word-break:break-all}.reason{color:#a33}.more{color:#666;font-style:italic}";

// Both kinds of quotes are replaced as well, so the result fits element text and quoted attributes
// alike. Going character by character means an inserted entity is not escaped again: "a<b&c"
// becomes "a&lt;b&amp;c". Apply it once only.
std::string Escape(const std::string& aText) {
    std::string out;
    for (char c : Printable(aText)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Counts as people read them; attributes keep the plain digits for scripts.
std::string Number(qvuint64 aValue) {
    return ReportCount(aValue);
}

// Holds only pointers: the texts are literals and mCount points into the summary, which must
// outlive the group. mTitle, mNone and mNoneWhy go into the page unescaped, so they must be valid
// HTML as written.
struct Group {
    const char* mKey;  // the summary's JSON key
    const char* mTitle;
    const char* mNone;  // the label of "(none)"
    const ScanCount* mCount;
    const char* mNoneWhy;  // why a parser gives none
};

// Largest count first, as Bars relies on. The sort is stable, so values with equal counts keep the
// order in which mCounts yields them.
std::vector<std::pair<std::string, qvuint64>> ByCount(const ScanCount& aCount) {
    std::vector<std::pair<std::string, qvuint64>> rows(aCount.mCounts.begin(),
                                                       aCount.mCounts.end());
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return rows;
}

// "(none)" is the key under which files without a value are counted; readers see the group's own
// wording, such as "no codec". The result is not yet escaped.
std::string Label(const Group& aGroup, const std::string& aValue) {
    return aValue == "(none)" ? aGroup.mNone : aValue;
}

// Expects aRows sorted with the largest count first, since the scale is taken from the front row.
std::string Bars(const Group& aGroup, const std::vector<std::pair<std::string, qvuint64>>& aRows) {
    // At least 1, because the lengths below are divided by it.
    qvuint64 most = aRows.empty() ? 1 : std::max<qvuint64>(aRows.front().second, 1);
    // Two units of margin above and below the rows: three rows give 3 * 22 + 4 = 70.
    int height = static_cast<int>(aRows.size()) * kBarHeight + 4;
    // The extra 80 leaves room for the count written after the longest bar: 260 + 380 + 80 = 720.
    int width = kLabelWidth + kBarWidth + 80;
    std::string svg = "<svg role=\"img\" width=\"" + std::to_string(width) + "\" height=\"" +
                      std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
                      std::to_string(height) + "\">";
    int y = 2;
    for (const auto& row : aRows) {
        std::string label = Escape(Label(aGroup, row.first));
        // With a largest count of 200, a row of 50 gets 50 * 380 / 200 = 95. Computed in double so
        // that a huge count cannot overflow the product.
        int length = static_cast<int>(static_cast<double>(row.second) * kBarWidth /
                                      static_cast<double>(most));
        // Keeps rare values visible: 1 of 200 gives 1.9, cut to 1 and raised to 2.
        if (length < 2) length = 2;
        // SVG places text by its baseline, so 4 is added to the row's middle to make the text look
        // centred: the first row, at y = 2, gets 17.
        std::string middle = std::to_string(y + kBarHeight / 2 + 4);
        // Browsers show a title inside a group as a tooltip, so the full label can be read even
        // where a long one does not fit its column.
        svg += "<g><title>" + label + ": " + Number(row.second) + "</title>";
        svg += "<text x=\"" + std::to_string(kLabelWidth - 6) + "\" y=\"" + middle +
               "\" text-anchor=\"end\">" + label + "</text>";
        svg += "<rect class=\"" + std::string(row.first == "(none)" ? "none" : "bar") + "\" x=\"" +
               std::to_string(kLabelWidth) + "\" y=\"" + std::to_string(y + 2) + "\" width=\"" +
               std::to_string(length) + "\" height=\"" + std::to_string(kBarHeight - 4) + "\"/>";
        svg += "<text x=\"" + std::to_string(kLabelWidth + length + 6) + "\" y=\"" + middle +
               "\">" + Number(row.second) + "</text></g>";
        y += kBarHeight;
    }
    return svg + "</svg>\n";
}

// aTotal is the full count, while aPaths may hold only some of the paths. With 3 paths and a total
// of 1200, the list ends with "and 1,197 more".
std::string PathList(const std::vector<std::string>& aPaths, qvuint64 aTotal) {
    std::string html = "<ul>";
    for (const std::string& path : aPaths) html += "<li>" + Escape(path) + "</li>";
    html += "</ul>";
    // The comparison also guards the subtraction, which is unsigned and would wrap around if the
    // total were smaller.
    if (aTotal > aPaths.size())
        html += "<p class=\"more\">and " + Number(aTotal - aPaths.size()) + " more</p>";
    return html;
}

// What the "(none)" bar of a group means, with its count.
std::string NoneNote(const Group& aGroup) {
    auto none = aGroup.mCount->mCounts.find("(none)");
    // No note when each file in the group has a value.
    if (none == aGroup.mCount->mCounts.end()) return std::string();
    return "<p class=\"note\" data-none=\"" + std::to_string(none->second) + "\">&ldquo;" +
           aGroup.mNone + "&rdquo;: " + Number(none->second) +
           (none->second == 1 ? " file" : " files") +
           " recognised by a parser that gives no value here (" + aGroup.mNoneWhy + ").</p>\n";
}

std::string GroupSection(const Group& aGroup) {
    std::vector<std::pair<std::string, qvuint64>> rows = ByCount(*aGroup.mCount);
    std::string html = "<section class=\"group\" data-group=\"" + std::string(aGroup.mKey) +
                       "\">\n<h2>" + aGroup.mTitle + "</h2>\n";
    // Returns early, so the note, the chart and the lists are left out when nothing was counted.
    if (rows.empty()) return html + "<p>No recognised file.</p>\n</section>\n";
    html += NoneNote(aGroup);
    html += Bars(aGroup, rows);
    for (const auto& row : rows) {
        auto paths = aGroup.mCount->mPaths.find(row.first);
        // A named empty list lets both arms of the choice below be references, so the stored paths
        // are not copied. A value without stored paths then shows just "and N more".
        static const std::vector<std::string> kNoPaths;
        html +=
            "<details data-key=\"" + Escape(row.first) + "\" data-count=\"" +
            std::to_string(row.second) + "\"><summary>" + Escape(Label(aGroup, row.first)) + ": " +
            Number(row.second) + "</summary>" +
            PathList(paths == aGroup.mCount->mPaths.end() ? kNoPaths : paths->second, row.second) +
            "</details>\n";
    }
    return html + "</section>\n";
}

// The heading uses the full count, not the length of the list, so it stays right when fewer
// failures are listed than were counted.
std::string FailureSection(const char* aKey, const char* aTitle, const ScanFailures& aFailures) {
    std::vector<ScanListed> list = aFailures.Listed();
    qvuint64 total = aFailures.Count();
    std::string html = "<section class=\"failures\" data-list=\"" + std::string(aKey) +
                       "\" data-count=\"" + std::to_string(total) + "\">\n<h2>" + aTitle + " (" +
                       Number(total) + ")</h2>\n";
    if (list.empty()) return html + "<p>None.</p>\n</section>\n";
    html += "<details><summary>" + Number(total) + " files</summary><ul>";
    size_t shown = std::min(list.size(), kListedFailures);
    for (size_t i = 0; i < shown; ++i) {
        html += "<li>" + Escape(list[i].mPath) + ": <span class=\"reason\">" +
                Escape(list[i].mReason) + "</span></li>";
    }
    html += "</ul>";
    // Covers both the cap on this page and entries absent from the list: a total of 2500 with 1000
    // shown gives "and 1,500 more".
    if (total > shown) html += "<p class=\"more\">and " + Number(total - shown) + " more</p>";
    return html + "</details>\n</section>\n";
}

// "Scanned music/, films/ on 2027-01-01 04:40:00 UTC by qvprobe 0.1.0."
std::string Origin(const ScanSummary& aSummary) {
    // Without roots there is nothing to name, so the whole paragraph is left out; a missing start
    // time or version drops only its own part.
    if (aSummary.Roots().empty()) return std::string();
    std::string roots;
    for (const std::string& root : aSummary.Roots())
        roots += (roots.empty() ? "" : ", ") + Escape(root);
    std::string html =
        "<p class=\"origin\" data-origin>Scanned <span data-scanned>" + roots + "</span>";
    if (!aSummary.StartedText().empty())
        html += " on <span data-started>" + aSummary.StartedText() + "</span>";
    if (!aSummary.Version().empty())
        html += " by qvprobe <span data-version>" + Escape(aSummary.Version()) + "</span>";
    return html + ".</p>\n";
}

// aValue goes into the cell as it is, so pass formatted numbers or text that is already HTML.
std::string Total(const char* aKey, const char* aTitle, const std::string& aValue) {
    return "<tr><th>" + std::string(aTitle) + "</th><td data-total=\"" + aKey + "\">" + aValue +
           "</td></tr>";
}

}  // namespace

std::string ReportCount(qvuint64 aValue) {
    std::string digits = std::to_string(aValue);
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three: "1234567" gets one with 6 left and one with 3 left, giving "1,234,567". The test
        // on i stops "123456" from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

// From 1024 on, the rounded size comes first and the exact count follows in brackets, as in
// "(1,536 bytes)"; below that the exact count is enough.
std::string ReportBytes(qvuint64 aBytes) {
    std::string exact = ReportCount(aBytes) + (aBytes == 1 ? " byte" : " bytes");
    if (aBytes < 1024) return exact;
    return FormatScanBytes(aBytes) + " (" + exact + ")";
}

std::string ReportSeconds(double aSeconds) {
    // Written as a negated comparison so that NaN is caught along with negative values. The upper
    // bound keeps the conversion to an integer within range; anything refused is shown as 0.
    if (!(aSeconds >= 0) || aSeconds > 1e9) aSeconds = 0;
    // Rounding once, in whole hundredths, lets the carry reach the seconds: 1.999 becomes 200 and
    // prints as "2.00 s".
    qvuint64 hundredths = static_cast<qvuint64>(std::llround(aSeconds * 100));
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%02u", static_cast<unsigned>(hundredths % 100));
    std::string exact = ReportCount(hundredths / 100) + fraction + " s";
    // Tests the rounded value, so 59.996 counts as 6000 and already gets the longer form, with
    // "60.00 s" in brackets.
    if (hundredths < 6000) return exact;
    return FormatScanDuration(aSeconds) + " (" + exact + ")";
}

std::string ScanReportPage(const ScanSummary& aSummary) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width\">"
        "<title>qvprobe scan report</title><style>";
    html += kStyle;
    html += "</style></head>\n<body>\n<h1>qvprobe scan report</h1>\n";
    html += Origin(aSummary);
    html += "<table class=\"totals\">";
    html += Total("files", "Files", Number(aSummary.Files()));
    html += Total("recognised", "Recognised", Number(aSummary.Recognised()));
    html += Total("notRecognised", "Not recognised", Number(aSummary.NotRecognised().Count()));
    html += Total("unreadable", "Not readable", Number(aSummary.Unreadable().Count()));
    html += Total("folders", "Folders", Number(aSummary.Walk().mFolders));
    html += Total("bytesRead", "Bytes read", ReportBytes(aSummary.BytesRead()));
    html += Total("seconds", "Time taken", ReportSeconds(aSummary.Seconds()));
    html += Total("jobs", "Jobs", Number(aSummary.Jobs()));
    html += "</table>\n";
    // The order here is the order of the sections on the page. The first text of each entry
    // becomes its data-group attribute, so renaming one breaks scripts that look for it.
    const Group groups[] = {
        {"byClass", "By UPnP class", "no class", &aSummary.ByClass(),
         "the WAV, MPEG-TS, raw MPEG video and stereo-picture parsers, among others, set none: "
         "a media server gives one from the MIME type"},
        {"byProfile", "By DLNA profile", "no profile", &aSummary.ByProfile(),
         "the file matches no DLNA media format profile"},
        {"byMimeType", "By container (MIME type)", "no MIME type", &aSummary.ByMimeType(),
         "the parser names no MIME type"},
        {"byCodec", "By codec (video / audio)", "no codec", &aSummary.ByCodec(),
         "pictures, and files whose codec the parser does not name"},
        {"byParser", "By parser", "no parser", &aSummary.ByParser(), "not expected"},
    };
    for (const Group& group : groups) html += GroupSection(group);
    // Failures come after the groups, which cover recognised files only. The first argument ends
    // up in data-list.
    html += FailureSection("notRecognisedFiles", "Not recognised", aSummary.NotRecognised());
    html += FailureSection("unreadableFiles", "Not readable", aSummary.Unreadable());
    html += FailureSection("skipped", "Passed over", aSummary.Skipped());
    return html + "</body></html>\n";
}
