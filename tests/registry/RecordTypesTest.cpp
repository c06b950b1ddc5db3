// The variable-rate mark is written one way: 0xFFFFFFFF as an unsigned value,
// never -1, in every key of the unsigned list. A reader (qvprobe among them)
// then prints what the record holds without fixing anything up.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/FixtureTable.h"

namespace {

bool IsUnsignedKey(const char* aKey) {
    for (const char* const* key = aMediaInfoList_Uint32; *key; ++key) {
        if (std::strcmp(*key, aKey) == 0) return true;
    }
    return false;
}

TEST(RecordTypes, UnsignedKeysHoldNoNegativeValues) {
    size_t checked = 0;
    for (const Fixture& fixture : AllFixtures()) {
        qvMemoryMediaStream stream(fixture.mBytes.data(), fixture.mBytes.size());
        qvPropertyList properties;
        qvParseRequest request;
        std::string path = fixture.mPath;
        request.mPath = path.c_str();
        request.mProperties = &properties;
        qvParseResult result = qvParserRegistry_Parse(stream, request);
        std::unique_ptr<qvMediaInfo> info(result.mInfo);
        if (!info) continue;
        for (const qvMediaInfo::Entry& entry : info->GetEntries()) {
            if (entry.mType != qvMediaInfo::kType_Int || !IsUnsignedKey(entry.mKey)) continue;
            EXPECT_GE(entry.mInt, 0) << fixture.mPath << " " << entry.mKey;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0u);
}

}  // namespace
