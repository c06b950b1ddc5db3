// Runs a parser over bytes in memory or a file in tests/data.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/qvMediaParser.h"
#include "platform/streams/qvMemoryMediaStream.h"

// Parses bytes through a memory stream that lives only for the call and hands the resulting info
// to the caller as its owner. The bytes can be made by a test or read from a file under
// QV_TEST_DATA_DIR.
inline std::unique_ptr<qvMediaInfo> ParseBytes(qvMediaParser& aParser,
                                               const std::vector<uint8_t>& aBytes,
                                               bool afReportSize = true) {
    qvMemoryMediaStream stream(aBytes.data(), aBytes.size(), afReportSize);
    return std::unique_ptr<qvMediaInfo>(aParser.Parse(stream));
}

inline std::string DataPath(const std::string& aName) {
    return std::string(QV_TEST_DATA_DIR) + "/" + aName;
}

inline std::vector<uint8_t> ReadDataFile(const std::string& aName) {
    std::ifstream in(DataPath(aName), std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}
