/*
 * Drives qvElementaryStreamParser with a subclass that takes its requests from a script. Open
 * starts the script, AddPacket supplies bytes in pieces of any size, and once a request is met the
 * base calls ContinueParsing, which records the delivery and issues the next request. The tests
 * compare those records and the numeric status: 0 finished, 1 still parsing, 2 failed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framework/qvElementaryStreamParser.h"
#include "tests/support/LogCapture.h"

namespace {

// The first three steps ask the base for data, while kFinish and kFail end the parse. kNoRequest
// claims to be parsing without having asked for anything, which the base has to treat as a
// failure.
enum class Step { kRead, kSkip, kAppend, kFinish, kFail, kNoRequest };

struct Request {
    Step mStep;
    uint32 mCount;
};

// Follows a script of requests and records every delivery.
class ScriptedParser : public qvElementaryStreamParser {
  public:
    ScriptedParser(std::vector<Request> aScript, uint32 aBufferSize = 64)
        : qvElementaryStreamParser("Scripted", aBufferSize, &mStreamInfo, new qvMediaInfo()),
          mScript(std::move(aScript)) {}

    // Goes back to the start of the script but keeps the records, so after a restart the
    // deliveries of both runs stand one after the other.
    int StartParsing(bool afFromError) override {
        mStarts.push_back(afFromError);
        mNext = 0;
        return Advance();
    }
    int ContinueParsing(const uint8* aData, uint32 aSize) override {
        // A delivery may come without data, so a null pointer is stored as an empty vector. The
        // size is kept apart in mSizes because the vector then no longer shows it.
        mDeliveries.emplace_back(aData ? std::vector<uint8>(aData, aData + aSize)
                                       : std::vector<uint8>());
        mSizes.push_back(aSize);
        return Advance();
    }

    std::vector<std::vector<uint8>> mDeliveries;
    std::vector<uint32> mSizes;
    std::vector<bool> mStarts;

  private:
    // Plays one step per call, so at most one request is open at a time. A script that runs out
    // counts as finished, which is why most scripts need no kFinish.
    int Advance() {
        if (mNext >= mScript.size()) return kStatus_Finished;
        const Request request = mScript[mNext++];
        switch (request.mStep) {
            case Step::kRead:
                RequestRead(request.mCount);
                return kStatus_Parsing;
            case Step::kSkip:
                RequestSkip(request.mCount);
                return kStatus_Parsing;
            case Step::kAppend:
                RequestAppend(request.mCount);
                return kStatus_Parsing;
            case Step::kFinish:
                return kStatus_Finished;
            case Step::kFail:
                return kStatus_Failed;
            case Step::kNoRequest:
                return kStatus_Parsing;
        }
        return kStatus_Failed;
    }

    qvElementaryStreamInfo mStreamInfo{"TS", 0x100};
    std::vector<Request> mScript;
    size_t mNext = 0;
};

// Each byte holds its own position modulo 256, so a delivered value tells where in the stream it
// was taken from.
std::vector<uint8> Sequence(size_t aCount) {
    std::vector<uint8> bytes(aCount);
    for (size_t i = 0; i < aCount; ++i) bytes[i] = static_cast<uint8>(i);
    return bytes;
}

// Feeds aBytes in packets of aPacketSize; gives the last status.
int Feed(ScriptedParser& aParser, const std::vector<uint8>& aBytes, size_t aPacketSize) {
    // Starts from the current status, so a parser that has already ended gets nothing, and one
    // that is to be fed must be opened first. The last packet may be shorter than the others.
    int status = aParser.GetParserStatus();
    for (size_t at = 0; at < aBytes.size() && status == 1; at += aPacketSize) {
        size_t count = std::min(aPacketSize, aBytes.size() - at);
        status = aParser.AddPacket(aBytes.data() + at, static_cast<uint32>(count), false);
    }
    return status;
}

// The script uses bytes 0-3, skips 4-13, reads 14-15, appends 16-18, reads nothing, then reads
// 19-23. Packets of 1 byte split each longer request, and one packet of 200 has to serve them all,
// yet the deliveries must be the same.
TEST(ElementaryStreamParser, ReadSkipAppendAcrossPacketSizes) {
    const std::vector<uint8> bytes = Sequence(200);
    for (size_t packet : {1u, 3u, 7u, 16u, 200u}) {
        SCOPED_TRACE(packet);
        ScriptedParser parser({{Step::kRead, 4},
                               {Step::kSkip, 10},
                               {Step::kRead, 2},
                               {Step::kAppend, 3},
                               {Step::kRead, 0},
                               {Step::kRead, 5}});
        ASSERT_EQ(parser.Open(), 1);
        EXPECT_EQ(Feed(parser, bytes, packet), 0);
        ASSERT_EQ(parser.mDeliveries.size(), 6u);
        EXPECT_EQ(parser.mDeliveries[0], std::vector<uint8>({0, 1, 2, 3}));
        EXPECT_EQ(parser.mSizes[1], 10u);  // the skip reports its size
        EXPECT_EQ(parser.mDeliveries[2], std::vector<uint8>({14, 15}));
        // An append delivers the previous bytes followed by the new ones.
        EXPECT_EQ(parser.mDeliveries[3], std::vector<uint8>({14, 15, 16, 17, 18}));
        // A read of 0 bytes is answered with size 0 and uses up nothing, so the next read goes on
        // at 19.
        EXPECT_EQ(parser.mSizes[4], 0u);
        EXPECT_EQ(parser.mDeliveries[5], std::vector<uint8>({19, 20, 21, 22, 23}));
        const uint8* data = nullptr;
        uint32 size = 0;
        // The last delivery can still be fetched after the parser has finished.
        parser.GetReadData(data, size);
        ASSERT_EQ(size, 5u);
        EXPECT_EQ(data[0], 19);
        // Close hands the record to the caller, who has to delete it.
        qvMediaInfo* info = parser.Close();
        EXPECT_NE(info, nullptr);
        delete info;
    }
}

TEST(ElementaryStreamParser, StatusAfterFinishFailAndMissingRequest) {
    ScriptedParser finished({{Step::kRead, 2}, {Step::kFinish, 0}});
    finished.Open();
    EXPECT_EQ(Feed(finished, Sequence(10), 10), 0);
    // A packet after the end returns the old status and causes no delivery, so the count below
    // stays at 1.
    EXPECT_EQ(finished.AddPacket(Sequence(4).data(), 4, false), 0);
    EXPECT_EQ(finished.mDeliveries.size(), 1u);

    ScriptedParser failed({{Step::kRead, 2}, {Step::kFail, 0}});
    failed.Open();
    EXPECT_EQ(Feed(failed, Sequence(10), 1), 2);

    LogCapture log;
    ScriptedParser silent({{Step::kNoRequest, 0}});
    EXPECT_EQ(silent.Open(), 2);
    EXPECT_TRUE(log.Contains("asked for no data"));
}

TEST(ElementaryStreamParser, RequestLargerThanItsBufferFails) {
    LogCapture log;
    ScriptedParser tooBig({{Step::kRead, 65}}, 64);
    EXPECT_EQ(tooBig.Open(), 2);
    EXPECT_TRUE(log.Contains("exceeds the 64-byte buffer"));

    // An append keeps the earlier bytes in the buffer: 60 fit, but 60 + 5 = 65 exceed 64, so the
    // failure comes with the second request and not at Open.
    ScriptedParser appendTooBig({{Step::kRead, 60}, {Step::kAppend, 5}}, 64);
    appendTooBig.Open();
    EXPECT_EQ(Feed(appendTooBig, Sequence(100), 100), 2);

    // A skip needs no buffer, so any size is fine.
    ScriptedParser bigSkip({{Step::kSkip, 1000}, {Step::kRead, 1}}, 64);
    bigSkip.Open();
    EXPECT_EQ(Feed(bigSkip, Sequence(1001), 100), 0);
    // Bytes 0 to 999 are skipped, and the one read is at position 1000, whose value is 1000 - 3 *
    // 256 = 232.
    EXPECT_EQ(bigSkip.mDeliveries.back(), std::vector<uint8>({static_cast<uint8>(1000 & 0xFF)}));
}

TEST(ElementaryStreamParser, LostPacketRestartsFromError) {
    ScriptedParser parser({{Step::kRead, 4}, {Step::kRead, 4}});
    parser.Open();
    std::vector<uint8> first = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(parser.AddPacket(first.data(), 6, false), 1);
    // Bytes 5, 6 were pending; the loss drops them and the script starts again.
    std::vector<uint8> second = {9, 8, 7, 6, 5, 4, 3, 2};
    // The 8 bytes meet both reads of the restarted script, hence status 0 and 1 + 2 = 3
    // deliveries.
    EXPECT_EQ(parser.AddPacket(second.data(), 8, true), 0);
    ASSERT_EQ(parser.mStarts.size(), 2u);
    EXPECT_FALSE(parser.mStarts[0]);
    EXPECT_TRUE(parser.mStarts[1]);
    ASSERT_EQ(parser.mDeliveries.size(), 3u);
    EXPECT_EQ(parser.mDeliveries[1], std::vector<uint8>({9, 8, 7, 6}));
}

TEST(ElementaryStreamParser, EndlessEmptyRequestsAreCut) {
    // Run to its end, this script would finish with 0. Status 2 shows that the base stops a parser
    // that keeps asking without using any data.
    std::vector<Request> script(5000, {Step::kRead, 0});
    ScriptedParser parser(script);
    parser.Open();
    uint8 byte = 0;
    EXPECT_EQ(parser.AddPacket(&byte, 1, false), 2);
}

// This parser asks for nothing and is finished within Open, so it never needs a packet.
TEST(ElementaryStreamParser, UndeterminedParserFinishesAtOnce) {
    qvElementaryStreamInfo info("TS", 0x1FF);
    qvUndeterminedEltStreamParser parser(&info, new qvMediaInfo());
    EXPECT_EQ(parser.Open(), 0);
    EXPECT_STREQ(parser.GetName(), "Null");
    EXPECT_EQ(parser.GetEltStreamInfo()->GetID(), 0x1FFu);
    delete parser.Close();
}

}  // namespace
