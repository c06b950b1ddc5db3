// Collects the benchmark runs and prints one table: per file and source
// (memory or file), our time and each peer's, the ratios, the bytes read and
// read calls, and the peak heap of one parse.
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
    };
    struct Row {
        std::string mParser;
        std::map<std::string, Cell> mTools;  // "qv" and each peer
    };

    std::vector<std::string> mPeers;
    std::map<std::pair<std::string, std::string>, Row> mRows;  // (file, source)
};
