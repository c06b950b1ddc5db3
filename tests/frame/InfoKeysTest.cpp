#include <gtest/gtest.h>

#include <cstring>

#include "frame/qvInfoKeys.h"

namespace {

size_t CountKeys(const char* const* aList) {
    size_t count = 0;
    while (aList[count]) ++count;
    return count;
}

TEST(KeyLists, CountsAndOrder) {
    EXPECT_EQ(CountKeys(aMediaInfoList_Uint32), 34u);
    EXPECT_EQ(CountKeys(aMediaInfoList_Uint64), 3u);
    EXPECT_EQ(CountKeys(aMediaInfoList_Str), 19u);
    EXPECT_STREQ(aMediaInfoList_Uint32[0], "wi");
    EXPECT_STREQ(aMediaInfoList_Uint32[33], "hr");
    EXPECT_STREQ(aMediaInfoList_Uint64[2], "us");
    EXPECT_STREQ(aMediaInfoList_Str[0], "ca");
    EXPECT_STREQ(aMediaInfoList_Str[18], "hh");
}

}  // namespace
