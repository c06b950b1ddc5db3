// Feeds bytes built in code (or read from a fixture) to an elementary-stream
// parser through the framework's packet interface, cut into packets where the
// test says, and hands back the final status and the record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/framework/qvElementaryStreamParser.h"

struct EltOutcome {
    int mStatus = -1;
    std::unique_ptr<qvMediaInfo> mInfo;
};

// Packets end at each of aCuts (ascending, inside the bytes), then the rest.
template <typename T>
EltOutcome FeedCuts(const std::vector<uint8_t>& aBytes, const std::vector<size_t>& aCuts) {
    qvElementaryStreamInfo streamInfo("ES", 0x100);
    T parser(&streamInfo, new qvMediaInfo());
    EltOutcome outcome;
    outcome.mStatus = parser.Open();
    size_t at = 0;
    std::vector<size_t> ends = aCuts;
    ends.push_back(aBytes.size());
    for (size_t end : ends) {
        if (outcome.mStatus != qvElementaryStreamParser::kStatus_Parsing) break;
        if (end < at) continue;
        outcome.mStatus =
            parser.AddPacket(aBytes.data() + at, static_cast<uint32>(end - at), false);
        at = end;
    }
    outcome.mInfo.reset(parser.Close());
    return outcome;
}

template <typename T>
EltOutcome FeedWhole(const std::vector<uint8_t>& aBytes) {
    return FeedCuts<T>(aBytes, {});
}

// Packets of aSize bytes.
template <typename T>
EltOutcome FeedPackets(const std::vector<uint8_t>& aBytes, size_t aSize) {
    std::vector<size_t> cuts;
    for (size_t at = aSize; at < aBytes.size(); at += aSize) cuts.push_back(at);
    return FeedCuts<T>(aBytes, cuts);
}
