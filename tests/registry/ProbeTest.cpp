// The registry's probe step: a probe may skip a parser only where that parser
// would refuse the file, so every fixture and every stored fuzz finding gives
// the same record with and without the probes; files that no parser takes
// cost almost no reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/RecordText.h"

namespace {

struct Outcome {
    std::string mType;
    std::string mRecord;
    std::string mDLNAInfo;
    qvuint64 mReads = 0;
};

Outcome RunRegistry(const std::vector<uint8_t>& aBytes, const std::string& aPath, bool afProbes,
                    bool afKnownSize = true) {
    qvMemoryMediaStream stream(aBytes.data(), aBytes.size(), afKnownSize);
    qvPropertyList properties;
    qvParseRequest request;
    request.mPath = aPath.c_str();
    request.mProperties = &properties;
    qvParseResult result = afProbes ? qvParserRegistry_Parse(stream, request)
                                    : qvParserRegistry_ParseWithoutProbes(stream, request);
    std::unique_ptr<qvMediaInfo> info(result.mInfo);
    return {result.mType.CStr(), RecordText(info.get()), result.mDLNAInfo.CStr(),
            stream.GetReadCount()};
}

std::vector<std::filesystem::path> Fixtures() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QV_TEST_DATA_DIR)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = entry.path().extension().string();
        if (ext == ".sh" || ext == ".txt" || ext == ".md") continue;
        if (entry.file_size() > (4u << 20)) continue;
        files.push_back(entry.path());
    }
    return files;
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& aPath) {
    std::ifstream in(aPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

void ExpectSameOutcome(const std::vector<uint8_t>& aBytes, const std::string& aPath,
                       bool afKnownSize) {
    Outcome probed = RunRegistry(aBytes, aPath, true, afKnownSize);
    Outcome reference = RunRegistry(aBytes, aPath, false, afKnownSize);
    EXPECT_EQ(probed.mType, reference.mType);
    EXPECT_EQ(probed.mRecord, reference.mRecord);
    EXPECT_EQ(probed.mDLNAInfo, reference.mDLNAInfo);
}

TEST(RegistryProbe, EveryFixtureAndEveryPrefixGivesTheSameRecordWithAndWithoutProbes) {
    std::vector<std::filesystem::path> files = Fixtures();
    ASSERT_GT(files.size(), 20u);
    for (const auto& file : files) {
        std::vector<uint8_t> bytes = ReadAll(file);
        // Under its own name, under a name that says nothing, and cut short
        // where probes are most likely to misjudge: inside the head block.
        for (const std::string& name : {file.filename().string(), std::string("file.bin")}) {
            SCOPED_TRACE(file.string() + " as " + name);
            ExpectSameOutcome(bytes, name, true);
            ExpectSameOutcome(bytes, name, false);
        }
        for (size_t cut : {size_t(0), size_t(1), size_t(12), size_t(100), size_t(1000),
                           size_t(4095), size_t(4097), bytes.size() / 2}) {
            if (cut >= bytes.size()) continue;
            SCOPED_TRACE(file.string() + " cut at " + std::to_string(cut));
            std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + cut);
            ExpectSameOutcome(prefix, file.filename().string(), true);
        }
    }
}

TEST(RegistryProbe, RandomBuffersGiveTheSameAnswerWithAndWithoutProbes) {
    uint32_t seed = 12345;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes(500 + round * 37 % 6000);
        for (uint8_t& b : bytes) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(seed >> 24);
        }
        SCOPED_TRACE(round);
        ExpectSameOutcome(bytes, "noise.bin", true);
    }
}

// Files that no parser takes cost the head block and, when only frame-sync
// searches could still find something, the deep head: two read calls.
TEST(RegistryProbe, FilesOfNothingCostAtMostTwoReads) {
    for (uint8_t fill : {0x00, 0xFF}) {
        std::vector<uint8_t> bytes(1u << 20, fill);
        SCOPED_TRACE(int(fill));
        Outcome outcome = RunRegistry(bytes, "nothing.mp3", true);
        EXPECT_EQ(outcome.mType, "");
        EXPECT_LE(outcome.mReads, 2u);
    }
}

}  // namespace
