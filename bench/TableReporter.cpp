/*
 * Sorts finished benchmark runs into tables and prints them as Markdown once every run is in.
 * ReportRuns splits a run's name into tool, source and file, then files it by tool: "dlna" into
 * mCalls, "qv" and the peers into mRows, anything else into mOthers. Finalize prints the main
 * table, its legend and the totals, then PrintCalls and PrintOthers add theirs. Printing waits for
 * the end because the cells of one row come from separate benchmarks. Throughout, -1 means not
 * measured and comes out as "-".
 */
#include "bench/TableReporter.h"

#include <cstdio>

namespace {

// The parser column of a file none of our parsers read (the peers may).
const std::string kNotRecognised = "not recognised";

// "tool/source/file" as registered by qvBench.cpp; the file part may hold '/'.
bool SplitName(const std::string& aName, std::string& aTool, std::string& aSource,
               std::string& aFile) {
    // Only the first two slashes split: "qv/mem/large/a.mp3" gives "qv", "mem" and "large/a.mp3".
    // The npos test on the next line matters because npos + 1 wraps to 0 and would search the name
    // again from its start.
    size_t first = aName.find('/');
    size_t second = first == std::string::npos ? first : aName.find('/', first + 1);
    if (second == std::string::npos) return false;
    aTool = aName.substr(0, first);
    aSource = aName.substr(first + 1, second - first - 1);
    aFile = aName.substr(second + 1);
    return true;
}

// The default lets a caller tell a counter that was never set (-1) from one measured as 0.
double CounterOr(const benchmark::UserCounters& aCounters, const char* aName, double aDefault) {
    auto it = aCounters.find(aName);
    return it == aCounters.end() ? aDefault : static_cast<double>(it->second);
}

std::string Format(const char* aFormat, double aValue) {
    // aFormat must consume exactly one double. A longer text is cut to 47 characters, never
    // written past the buffer.
    char text[48];
    std::snprintf(text, sizeof text, aFormat, aValue);
    return text;
}

std::string Count(double aValue) {
    return aValue < 0 ? "-" : Format("%.0f", aValue);
}

std::string Kib(double aValue) {
    return aValue < 0 ? "-" : Format("%.1f", aValue / 1024.0);
}

// Rows whose bytes read pass this multiple of the physical minimum are flagged.
constexpr double kMinimumFlag = 2.0;

// Our bytes over the minimum, "!" when above the flag.
std::string OverMinimumText(double aBytes, double aMinimum) {
    // A minimum of 0 or -1 gives no ratio, which also keeps the division below from a zero
    // divisor. Examples: 1500 bytes over 1000 gives "1.50", 2500 gives "2.50 !", 12300 gives "12
    // !". Exactly 2.0 is not flagged.
    if (aBytes < 0 || aMinimum <= 0) return "-";
    double ratio = aBytes / aMinimum;
    return Format(ratio < 10 ? "%.2f" : "%.0f", ratio) + (ratio > kMinimumFlag ? " !" : "");
}

}  // namespace

// Unpacks the cell for OverMinimumText, a free function that cannot name the private type Cell.
// Null stands for a run that is missing or failed.
std::string TableReporter::OverMinimum(const Cell* aCell) {
    return aCell ? OverMinimumText(aCell->mBytesRead, aCell->mMinimum) : "-";
}

bool TableReporter::IsTableTool(const std::string& aTool) const {
    if (aTool == "qv") return true;
    for (const std::string& peer : mPeers) {
        if (aTool == peer) return true;
    }
    return false;
}

// Returning false here would make Google Benchmark run nothing.
bool TableReporter::ReportContext(const Context& aContext) {
    (void)aContext;
    return true;
}

void TableReporter::ReportRuns(const std::vector<Run>& aRuns) {
    for (const Run& run : aRuns) {
        // Aggregates such as mean and median, which come with repetitions, are not parses and
        // would overwrite the cell of the real run.
        if (run.run_type != Run::RT_Iteration) continue;
        std::string tool, source, file;
        if (!SplitName(run.benchmark_name(), tool, source, file)) continue;
        // Tested before IsTableTool, which would send these runs to mOthers. Here the source and
        // file parts together name the call.
        if (tool == "dlna") {
            CallRow call;
            call.mCall = source + "/" + file;
            call.mResult = run.report_label;
            call.mCell.mfOk = !run.error_occurred;
            // The adjusted time is per iteration in the run's own unit. Dividing by the unit's
            // multiplier gives seconds, and 1e6 turns those into microseconds, so the unit a
            // benchmark registers with does not matter.
            call.mCell.mMicroseconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
            call.mCell.mPeakHeap = CounterOr(run.counters, "peak_heap", -1);
            mCalls.push_back(call);
            continue;
        }
        if (!IsTableTool(tool)) {
            OtherRow other;
            other.mFile = file;
            // A run without a label still gets a reader name, its tool.
            other.mReader = run.report_label.empty() ? tool : run.report_label;
            other.mSource = source;
            other.mCell.mfOk = !run.error_occurred;
            if (other.mCell.mfOk) {
                other.mCell.mMicroseconds = run.GetAdjustedRealTime() /
                                            benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
                other.mCell.mBytesRead = CounterOr(run.counters, "bytes_read", -1);
                other.mCell.mReads = CounterOr(run.counters, "read_calls", -1);
                other.mCell.mPeakHeap = CounterOr(run.counters, "peak_heap", -1);
                other.mEntries = CounterOr(run.counters, "entries", -1);
            }
            mOthers.push_back(other);
            continue;
        }
        // The row is created before the error check, so a file whose runs all failed still gets a
        // line, filled with "-". Runs sharing file, source and tool share one cell, and the last
        // one decides it.
        Row& row = mRows[{file, source}];
        if (!run.report_label.empty()) row.mParser = run.report_label;
        Cell& cell = row.mTools[tool];
        cell.mfOk = !run.error_occurred;
        // A failed cell keeps whatever numbers it had, so readers must check mfOk first, as find
        // in Finalize does.
        if (!cell.mfOk) continue;
        // Real time: what a caller waits for, reads included.
        cell.mMicroseconds =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
        cell.mBytesRead = CounterOr(run.counters, "bytes_read", -1);
        cell.mReads = CounterOr(run.counters, "read_calls", -1);
        cell.mPeakHeap = CounterOr(run.counters, "peak_heap", -1);
        cell.mMinimum = CounterOr(run.counters, "minimum", -1);
    }
}

void TableReporter::Finalize() {
    struct NetworkTotal {
        double mOurs = 0, mPeer = 0;
        size_t mFiles = 0;
        std::vector<std::string> mDearer;
    };
    // Keyed by peer. An entry appears only once a row has byte counts for both sides, so a peer
    // with no such row gets no summary.
    std::map<std::string, NetworkTotal> totals;
    std::vector<std::string> aboveMinimum;
    std::string header = "| file | parser | from | qv us |";
    for (const std::string& peer : mPeers) header += " " + peer + " us | " + peer + "/qv |";
    header += " qv bytes (reads) | min bytes | qv / min |";
    for (const std::string& peer : mPeers) header += " " + peer + " bytes (reads) |";
    header += " qv heap KiB |";
    for (const std::string& peer : mPeers) header += " " + peer + " heap KiB |";
    header += " qv net ms |";
    for (const std::string& peer : mPeers) header += " " + peer + " net ms |";
    std::printf("%s\n|", header.c_str());
    // The count must follow the header: 4 fixed columns up to "qv us", 5 more for qv's bytes,
    // minimum, ratio, heap and net, and 5 for each peer. Two peers make 19. A column added to the
    // header needs a change here and in the row code below.
    for (size_t i = 0, columns = 4 + 5 * mPeers.size() + 5; i < columns; ++i) std::printf("---|");
    std::printf("\n");

    // The map's order puts rows by file name, then by source, so "file" comes before "mem" for the
    // same file.
    for (const auto& entry : mRows) {
        const Row& row = entry.second;
        // Missing and failed runs both come back as null, so one null test covers them in all the
        // columns below.
        auto find = [&row](const std::string& aTool) -> const Cell* {
            auto it = row.mTools.find(aTool);
            return it == row.mTools.end() || !it->second.mfOk ? nullptr : &it->second;
        };
        const Cell* ours = find("qv");
        const std::string& parser = row.mParser.empty() ? kNotRecognised : row.mParser;
        std::string line = "| " + entry.first.first + " | " + parser + " | " + entry.first.second +
                           " | " + (ours ? Format("%.2f", ours->mMicroseconds) : "-") + " |";
        for (const std::string& peer : mPeers) {
            const Cell* cell = find(peer);
            line += " " + (cell ? Format("%.2f", cell->mMicroseconds) : "-") + " | ";
            // Above 1 means the peer is slower: 125 us against our 50 gives "2.5".
            line += (cell && ours && ours->mMicroseconds > 0
                         ? Format("%.1f", cell->mMicroseconds / ours->mMicroseconds)
                         : "-") +
                    " |";
        }
        auto bytes = [](const Cell* aCell) {
            if (!aCell || aCell->mBytesRead < 0) return std::string("-");
            return Count(aCell->mBytesRead) + " (" + Count(aCell->mReads) + ")";
        };
        line += " " + bytes(ours) + " | " + (ours ? Count(ours->mMinimum) : "-") + " | " +
                OverMinimum(ours) + " |";
        // The minimum must be tested first: with -1 for no rule, the limit would be -2 and every
        // measured row would pass it.
        if (ours && ours->mMinimum > 0 && ours->mBytesRead > kMinimumFlag * ours->mMinimum)
            aboveMinimum.push_back(entry.first.first + " (" + entry.first.second + ")");
        for (const std::string& peer : mPeers) line += " " + bytes(find(peer)) + " |";
        line += " " + (ours ? Kib(ours->mPeakHeap) : "-") + " |";
        for (const std::string& peer : mPeers) {
            const Cell* cell = find(peer);
            line += " " + (cell ? Kib(cell->mPeakHeap) : "-") + " |";
        }
        line +=
            " " + (ours && ours->mBytesRead >= 0 ? Format("%.2f", NetworkMs(*ours)) : "-") + " |";
        for (const std::string& peer : mPeers) {
            const Cell* cell = find(peer);
            line += " " + (cell && cell->mBytesRead >= 0 ? Format("%.2f", NetworkMs(*cell)) : "-") +
                    " |";
            // Only rows measured on both sides count, which keeps the two sums comparable. Our
            // total can therefore differ from one peer to the next.
            if (ours && cell && ours->mBytesRead >= 0 && cell->mBytesRead >= 0) {
                NetworkTotal& total = totals[peer];
                total.mOurs += NetworkMs(*ours);
                total.mPeer += NetworkMs(*cell);
                ++total.mFiles;
                // The name is cut back out of the line under construction: it starts after the
                // leading "| " and ends at the first " |". For "| a.mp3 | ..." that is 5
                // characters from position 2.
                if (NetworkMs(*ours) > NetworkMs(*cell))
                    total.mDearer.push_back(line.substr(2, line.find(" |") - 2) + " (" +
                                            entry.first.second + ")");
            }
        }
        std::printf("%s\n", line.c_str());
    }
    // The 2x, 1 ms and 10 MB/s in this text are written out by hand. The code takes them from
    // kMinimumFlag and NetworkMs, so a change there must be made here too.
    std::printf(
        "\nTimes: real time per parse. Ratios: the peer's time over ours. Bytes (read calls): "
        "ours from our stream's counters; the peers' from counting I/O callbacks in 32 KiB "
        "blocks (mem rows) or from the process's read system calls (file rows). Heap: peak "
        "bytes in use during one parse. Min bytes: the file's physical minimum, the bytes its "
        "record cannot do without by its family's rule (bench/README), \"-\" where no rule "
        "covers the file; qv / min: our bytes over it, \"!\" above 2x. Net: the network model, "
        "read calls x 1 ms + bytes / 10 MB/s.\n");
    std::printf("\nRows above %.0fx the physical minimum: %zu\n", kMinimumFlag,
                aboveMinimum.size());
    for (const std::string& row : aboveMinimum) std::printf("  %s\n", row.c_str());
    for (const auto& [peer, total] : totals) {
        // The factor is the peer's cost over ours: 100 ms against 40 ms prints 2.5x. It prints
        // 0.0x when our total is zero, avoiding the division.
        std::printf(
            "\nNetwork model against %s over %zu rows: ours %.1f ms, %s %.1f ms (%.1fx); "
            "rows where ours costs more: %zu\n",
            peer.c_str(), total.mFiles, total.mOurs, peer.c_str(), total.mPeer,
            total.mOurs > 0 ? total.mPeer / total.mOurs : 0.0, total.mDearer.size());
        for (const std::string& row : total.mDearer) std::printf("  %s\n", row.c_str());
    }
    PrintCalls();
    PrintOthers();
    std::fflush(stdout);
}

// Read calls x 1 ms of latency + bytes at 10 MB/s: what a parse costs over
// a network share, where each call is a round trip.
double TableReporter::NetworkMs(const Cell& aCell) {
    // 10 MB/s is 10000 bytes per millisecond, so 4 calls and 50000 bytes cost 4 + 5 = 9 ms. Call
    // it only with measured bytes and calls, since a -1 would be added as if it were a cost.
    // Finalize checks the bytes, and Measure in bench/qvBench.cpp reports both or neither.
    return static_cast<double>(aCell.mReads) + static_cast<double>(aCell.mBytesRead) / 10000.0;
}

void TableReporter::PrintCalls() const {
    // With no such runs, for instance when a filter left them out, neither the header nor the
    // legend is printed.
    if (mCalls.empty()) return;
    std::printf(
        "\n| DLNA call | result | us per call | heap KiB |\n"
        "|---|---|---|---|\n");
    // mMicroseconds is filled in even for a failed call, so mfOk decides here whether the numbers
    // show.
    for (const CallRow& call : mCalls) {
        std::printf("| %s | %s | %s | %s |\n", call.mCall.c_str(), call.mResult.c_str(),
                    call.mCell.mfOk ? Format("%.3f", call.mCell.mMicroseconds).c_str() : "-",
                    call.mCell.mfOk ? Kib(call.mCell.mPeakHeap).c_str() : "-");
    }
    std::printf(
        "\nDLNA rows: qvMPEGTS_SetMpegTSMediaProfile on MPEG-2 records built in code (match), "
        "qvMPEGTS_BuildDLNAInfo (list); real time per call, peak heap of one call.\n");
}

void TableReporter::PrintOthers() const {
    if (mOthers.empty()) return;
    std::printf(
        "\n| playlist | reader | from | ms | entries | bytes (reads) | heap KiB |\n"
        "|---|---|---|---|---|---|---|\n");
    for (const OtherRow& other : mOthers) {
        const Cell& cell = other.mCell;
        std::string line =
            "| " + other.mFile + " | " + other.mReader + " | " + other.mSource + " |";
        // The line already holds file, reader and source, so four dashes complete the seven
        // columns.
        if (!cell.mfOk) {
            std::printf("%s - | - | - | - |\n", line.c_str());
            continue;
        }
        // Cells hold microseconds while this table shows milliseconds, hence the 1000.
        line += " " + Format("%.2f", cell.mMicroseconds / 1000.0) + " | " + Count(other.mEntries) +
                " | ";
        line += cell.mBytesRead < 0 ? std::string("-")
                                    : Count(cell.mBytesRead) + " (" + Count(cell.mReads) + ")";
        line += " | " + Kib(cell.mPeakHeap) + " |";
        std::printf("%s\n", line.c_str());
    }
    std::printf(
        "\nPlaylist rows: the whole playlist read entry by entry (ParseAll) or line by line "
        "(std::getline, entries counted). Bytes (read calls): ParseAll's from our stream's "
        "counters, std::getline's from the process's read system calls.\n");
}
