// Collects the benchmark runs and prints one table: per file and source
// (memory or file), our time and each peer's, the ratios, the bytes read and
// read calls, our bytes over the file's physical minimum (bench/
// PhysicalMinimum.h), and the peak heap of one parse. The DLNA matcher's runs go to
// a table of their own, per call; runs of any other tool (the playlist
// readers) go to a last table, one row per run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class TableReporter : public benchmark::BenchmarkReporter {
  public:
    // aPeers: the peer names in column order.
    explicit TableReporter(std::vector<std::string> aPeers) : mPeers(std::move(aPeers)) {}

    bool ReportContext(const Context& aContext) override;
    void ReportRuns(const std::vector<Run>& aRuns) override;
    void Finalize() override;

  private:
    struct Cell {
        bool mfOk = false;
        double mMicroseconds = 0;
        double mBytesRead = -1;  // -1: not measured
        double mReads = -1;
        double mPeakHeap = -1;
        double mMinimum = -1;  // the file's physical minimum, -1: no rule
    };
    struct Row {
        std::string mParser;
        std::map<std::string, Cell> mTools;  // "qv" and each peer
    };

    struct OtherRow {
        std::string mFile;
        std::string mReader;  // the run's label
        std::string mSource;
        Cell mCell;
        double mEntries = -1;
    };

    struct CallRow {
        std::string mCall;
        std::string mResult;  // the run's label
        Cell mCell;
    };

    bool IsTableTool(const std::string& aTool) const;
    void PrintCalls() const;
    static double NetworkMs(const Cell& aCell);
    static std::string OverMinimum(const Cell* aCell);
    void PrintOthers() const;

    std::vector<std::string> mPeers;
    std::map<std::pair<std::string, std::string>, Row> mRows;  // (file, source)
    std::vector<OtherRow> mOthers;                             // in run order
    std::vector<CallRow> mCalls;                               // in run order
};
