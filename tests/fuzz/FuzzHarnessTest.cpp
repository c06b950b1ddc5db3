#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzHarness.h"
#include "tests/support/ParseHelpers.h"

namespace {

// Inputs the fuzzers once failed on, replayed through the same paths.
TEST(FuzzRegressions, StoredInputsRunCleanly) {
    namespace fs = std::filesystem;
    fs::path dir = DataPath("regress");
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no stored fuzz findings";
    qvFuzz::QuietLogging();
    size_t replayed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".txt") continue;
        SCOPED_TRACE(entry.path().string());
        std::vector<uint8_t> bytes = ReadDataFile("regress/" + entry.path().filename().string());
        qvFuzz::ParseAll(bytes.data(), bytes.size());
        size_t payload = bytes.size();
        uint32 seed = qvFuzz::SplitSeed(bytes.data(), payload);
        qvFuzz::FeedEltStreams(bytes.data(), bytes.size());
        EXPECT_TRUE(qvFuzz::CheckRequestProtocol(bytes.data(), payload, seed));
        ++replayed;
    }
    qvLog_SetSink(nullptr, nullptr);
    qvLog_SetLevel(0);
    EXPECT_GT(replayed, 0u);
}

// Reads, skips and appends of random sizes over random packet cuts, with lost
// packets, small buffers and requests just past them: every delivery must hold
// exactly the bytes fed, and an oversized request must fail the parser.
TEST(EltStreamRequests, DeliveriesMatchTheBytesFed) {
    std::vector<uint8_t> payload(5000);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7 + i / 251);
    for (uint32 seed = 0; seed < 2000; ++seed) {
        SCOPED_TRACE(seed);
        ASSERT_TRUE(qvFuzz::CheckRequestProtocol(payload.data(), payload.size(), seed));
    }
}

}  // namespace
