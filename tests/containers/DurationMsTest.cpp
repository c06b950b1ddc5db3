// The duration in milliseconds ("dm") from a sample count and a rate; the
// real files' values are rows of the fixture table.
#include <gtest/gtest.h>

#include "frame/qvNumeric.h"

TEST(DurationMsTest, RoundsToTheNearestAndSaturates) {
    EXPECT_EQ(qvMillisecondsOf(44100 * 3 + 22, 44100), 3000u);  // 3000.499 ms
    EXPECT_EQ(qvMillisecondsOf(44100 * 3 + 23, 44100), 3001u);  // 3000.52 ms
    EXPECT_EQ(qvMillisecondsOf(1, 2000), 1u);                   // half up
    EXPECT_EQ(qvMillisecondsOf(1, 0), 0u);
    EXPECT_EQ(qvMillisecondsOf(kqvuint64_Max, 1), 0xFFFFFFFFu);
}
