/*
 * Checks how a line reader cuts a byte stream into lines, and which text, start offset, length and
 * status it reports for them. Most tests follow one path: a memory or scripted stream feeds the
 * reader, ReadAll drains it into Line records, and these are compared with a list written out by
 * hand. The stream decides where a read ends or fails, so the same text can arrive in different
 * pieces. When a stream ends in a line that fits the buffer, that line already carries the end
 * status, and the call after it gives a null line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/streams/qvMemoryStream.h"
#include "playlist/TextLineParser.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedStream.h"

namespace {

// mPos is the stream offset of the line's first byte. mLength counts the terminator that mText
// leaves out, so "cd" after "ab", each with an LF, is at 3 with length 3.
struct Line {
    std::string mText;
    qvuint64 mPos;
    size_t mLength;
    qvStreamingStatus mStatus;
    bool operator==(const Line& aOther) const {
        return mText == aOther.mText && mPos == aOther.mPos && mLength == aOther.mLength &&
               mStatus == aOther.mStatus;
    }
};

// GoogleTest prints a mismatching Line through this operator; without it a failure would show the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& aOut, const Line& aLine) {
    return aOut << "{\"" << aLine.mText << "\" at " << aLine.mPos << " +" << aLine.mLength
                << " status " << aLine.mStatus << "}";
}

// Every line up to the end (bounded, so a reader that never ends fails the test).
std::vector<Line> ReadAll(TextLineParser& aReader, qvStreamingStatus* aFinal = nullptr) {
    std::vector<Line> lines;
    for (int guard = 0; guard < 100000; ++guard) {
        char* line = nullptr;
        qvStreamingStatus status = aReader.GetNextLine(&line);
        // The end is told by the null line, not by the status: the last real line may itself come
        // with kEnd, and stopping on that would lose it.
        if (!line) {
            if (aFinal) *aFinal = status;
            return lines;
        }
        // Position and length describe the line just returned, so they are taken before the next
        // GetNextLine call. Building mText from a char pointer stops at the first NUL byte.
        lines.push_back({line, aReader.GetLineStreamPos(), aReader.GetLineLength(), status});
    }
    // FAIL() would not compile here, since it returns without a value.
    ADD_FAILURE() << "the reader did not end";
    return lines;
}

const qvStreamingStatus kOk = qvStreamingStatus_NoError;
const qvStreamingStatus kEnd = qvStreamingStatus_EOS;

TEST(TextLineParser, LineEndsAndPositions) {
    struct Case {
        const char* mName;
        std::string mText;
        std::vector<Line> mLines;
    };
    // With its CR this line has exactly kBufferSize bytes, so the LF lies beyond a full buffer.
    // The expected length counts the CR but not the LF, yet the next line starts two bytes after
    // the text.
    const std::string fillsBuffer(TextLineParser::kBufferSize - 1, 'f');
    const std::vector<Case> cases = {
        {"LF", "ab\ncd\n", {{"ab", 0, 3, kOk}, {"cd", 3, 3, kEnd}}},
        // The line and its CR fill the buffer: the LF still belongs to them
        // and is no empty line of its own.
        {"CR LF split by a full buffer",
         fillsBuffer + "\r\nb\n",
         {{fillsBuffer, 0, fillsBuffer.size() + 1, kOk}, {"b", fillsBuffer.size() + 2, 2, kEnd}}},
        {"CRLF counts both bytes", "a\r\nb\n", {{"a", 0, 3, kOk}, {"b", 3, 2, kEnd}}},
        {"CR", "a\rb\r", {{"a", 0, 2, kOk}, {"b", 2, 2, kEnd}}},
        {"LF LF is an empty line",
         "a\n\nb",
         {{"a", 0, 2, kOk}, {"", 2, 1, kOk}, {"b", 3, 1, kEnd}}},
        {"CR CR LF", "a\r\r\nb", {{"a", 0, 2, kOk}, {"", 2, 2, kOk}, {"b", 4, 1, kEnd}}},
        {"no final terminator", "x\nlast", {{"x", 0, 2, kOk}, {"last", 2, 4, kEnd}}},
        {"empty stream", "", {}},
        {"byte-order mark skipped",
         "\xEF\xBB\xBF#EXTM3U\nx\n",
         {{"#EXTM3U", 3, 8, kOk}, {"x", 11, 2, kEnd}}},
        {"byte-order mark alone", "\xEF\xBB\xBF", {}},
        {"part of a mark is text", "\xEF\xBBz\n", {{"\xEF\xBBz", 0, 4, kEnd}}},
        {"mark only at the start",
         "a\n\xEF\xBB\xBF"
         "b",
         {{"a", 0, 2, kOk},
          {"\xEF\xBB\xBF"
           "b",
           2, 4, kEnd}}},
    };
    // The same lines whatever pieces the stream delivers the bytes in.
    for (uint32 chunk : {0u, 1u, 2u, 3u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.mName) + ", chunk " + std::to_string(chunk));
            // In pieces of one byte, a CR and its LF, or the three bytes of the mark, come from
            // separate reads, and a decision on the first byte has to wait for the next.
            qvMemoryStream stream(c.mText.data(), c.mText.size(), "", chunk);
            TextLineParser reader(&stream);
            qvStreamingStatus final = kOk;
            EXPECT_EQ(ReadAll(reader, &final), c.mLines);
            EXPECT_EQ(final, kEnd);
        }
    }
}

// The first read stops inside "song.mp3", and "son" must not be handed out as a line. The name
// starts at 8 and takes 9 bytes with its LF, which puts "x" at 17.
TEST(TextLineParser, ShortReadMidLineReadsOnBeforeTakingTheLastLine) {
    ScriptedStream stream({{"#EXTM3U\nson", kOk}, {"g.mp3\n", kOk}, {"x", kEnd}});
    TextLineParser reader(&stream);
    std::vector<Line> expected = {
        {"#EXTM3U", 0, 8, kOk}, {"song.mp3", 8, 9, kOk}, {"x", 17, 1, kEnd}};
    EXPECT_EQ(ReadAll(reader), expected);
}

// A read of no bytes counts as the end even when its status is NoError. The unterminated "b" then
// becomes the last line, and the count of two steps shows that the third was not asked for.
TEST(TextLineParser, EmptyReadWithoutErrorEndsTheStream) {
    ScriptedStream stream({{"a\nb", kOk}, {"", kOk}, {"never read\n", kOk}});
    TextLineParser reader(&stream);
    qvStreamingStatus final = kOk;
    std::vector<Line> expected = {{"a", 0, 2, kOk}, {"b", 2, 1, kEnd}};
    EXPECT_EQ(ReadAll(reader, &final), expected);
    EXPECT_EQ(final, kEnd);
    EXPECT_EQ(stream.StepsTaken(), 2u);
    EXPECT_FALSE(reader.GotError());
}

TEST(TextLineParser, CrAtTheEndOfAReadWaitsForItsLineFeed) {
    ScriptedStream stream({{"a\r", kOk}, {"\nb\n", kEnd}});
    TextLineParser reader(&stream);
    std::vector<Line> expected = {{"a", 0, 3, kOk}, {"b", 3, 2, kEnd}};
    EXPECT_EQ(ReadAll(reader), expected);
}

TEST(TextLineParser, LineLongerThanTheBufferIsSkippedAndReadingGoesOn) {
    LogCapture log(3);
    const std::string longLine(TextLineParser::kBufferSize * 2 + 100, 'x');
    const std::string fits(TextLineParser::kBufferSize - 1, 'y');
    const std::string text = "first\n" + longLine + "\r\nafter\n" + fits + "\nend";
    qvMemoryStream stream(text.data(), text.size(), "", 1000);
    TextLineParser reader(&stream);
    // Skipped bytes still count in later positions: 6 for "first" and its LF, then the long line,
    // then 2 for its CR LF.
    const qvuint64 after = 6 + longLine.size() + 2;
    std::vector<Line> expected = {{"first", 0, 6, kOk},
                                  {"after", after, 6, kOk},
                                  {fits, after + 6, fits.size() + 1, kOk},
                                  {"end", after + 6 + fits.size() + 1, 3, kEnd}};
    EXPECT_EQ(ReadAll(reader), expected);
    EXPECT_EQ(reader.GetSkippedLineCount(), 1u);
    EXPECT_TRUE(log.Contains("line at offset 6 is longer than 8192 bytes, skipped"));
}

TEST(TextLineParser, SkippedLineEndingInCrLfSplitAcrossReadsLeavesNoEmptyLine) {
    LogCapture log(3);
    // In reads of 1000 bytes the CR of this line is the last byte of a read.
    const std::string longLine(9191, 'x');
    // With a buffer of 8192 bytes, one more read of 1000 ends after byte 9191, which is the CR;
    // the LF comes first in the read that follows.
    const std::string text = longLine + "\r\nb\n";
    qvMemoryStream stream(text.data(), text.size(), "", 1000);
    TextLineParser reader(&stream);
    std::vector<Line> expected = {{"b", longLine.size() + 2, 2, kEnd}};
    EXPECT_EQ(ReadAll(reader), expected);
}

TEST(TextLineParser, UnterminatedMegabyteLineEndsQuietlyInBoundedReads) {
    const std::string text = "ok\n" + std::string(1 << 20, 'z');
    qvMemoryStream stream(text.data(), text.size());
    TextLineParser reader(&stream);
    qvStreamingStatus final = kOk;
    std::vector<Line> expected = {{"ok", 0, 3, kOk}};
    EXPECT_EQ(ReadAll(reader, &final), expected);
    EXPECT_EQ(final, kEnd);
    EXPECT_EQ(stream.GetBytesRead(), text.size());
    // The text has 1048579 bytes, so with a buffer of 8192 the limit is 128 + 2 = 130 reads. A
    // reader that fetched small pieces while skipping would exceed it.
    EXPECT_LE(stream.GetReadCount(), text.size() / TextLineParser::kBufferSize + 2);
}

// No terminator has to fit here, so the text alone may take the whole buffer. It must not be
// mistaken for a line that is too long, although no line end is found in a full buffer.
TEST(TextLineParser, LastLineOfExactlyTheBufferSizeIsKept) {
    const std::string text(TextLineParser::kBufferSize, 'q');
    qvMemoryStream stream(text.data(), text.size());
    TextLineParser reader(&stream);
    std::vector<Line> expected = {{text, 0, text.size(), kEnd}};
    EXPECT_EQ(ReadAll(reader), expected);
}

TEST(TextLineParser, NulByteEndsTheLineTextButNotItsPosition) {
    // The explicit size of 6 keeps the bytes after the NUL, where the constructor without it would
    // stop. The first line still spans 4 bytes, so "c" starts at 4.
    const std::string text("a\0b\nc\n", 6);
    qvMemoryStream stream(text.data(), text.size());
    TextLineParser reader(&stream);
    std::vector<Line> expected = {{"a", 0, 4, kOk}, {"c", 4, 2, kEnd}};
    EXPECT_EQ(ReadAll(reader), expected);
}

// An error differs from a normal end: the unfinished "part" is dropped, not given as a last line,
// because its rest could not be read. The complete lines before it still come out with NoError.
TEST(TextLineParser, StreamErrorKeepsBufferedLinesAndIsSticky) {
    ScriptedStream stream({{"a\nb\npart", kOk}, {"", qvStreamingStatus_ReadError}});
    TextLineParser reader(&stream);
    qvStreamingStatus final = kOk;
    std::vector<Line> expected = {{"a", 0, 2, kOk}, {"b", 2, 2, kOk}};
    EXPECT_EQ(ReadAll(reader, &final), expected);
    EXPECT_EQ(final, qvStreamingStatus_ReadError);
    EXPECT_TRUE(reader.GotError());
    // A non-null start value proves that the reader itself clears the pointer. The step count
    // stays at 2, so the repeated error comes without another read.
    char* line = reinterpret_cast<char*>(1);
    EXPECT_EQ(reader.GetNextLine(&line), qvStreamingStatus_ReadError);
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(stream.StepsTaken(), 2u);
}

TEST(TextLineParser, SeekBytesRestartsAtThePosition) {
    const std::string text =
        "\xEF\xBB\xBF"
        "one\ntwo\nthree\n";
    qvMemoryStream stream(text.data(), text.size());
    TextLineParser reader(&stream);
    ReadAll(reader);
    // Offset 7 is the 3 bytes of the mark plus the 4 of "one" and its LF. The reader has already
    // reached the end, so the seek must also clear that state.
    ASSERT_TRUE(reader.SeekBytes(7));
    std::vector<Line> expected = {{"two", 7, 4, kOk}, {"three", 11, 6, kEnd}};
    EXPECT_EQ(ReadAll(reader), expected);
    // Back at the start the mark is skipped again.
    ASSERT_TRUE(reader.SeekBytes(0));
    char* line = nullptr;
    reader.GetNextLine(&line);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "one");
    EXPECT_EQ(reader.GetLineStreamPos(), 3u);
}

// The stream still has "a" to give, but after the failed seek the reader returns the seek's status
// and no line, so old data cannot pass for text at the requested position.
TEST(TextLineParser, FailedSeekIsReportedAndLeavesNoLine) {
    ScriptedStream stream({{"a\n", kEnd}});
    stream.mSeekStatus = qvStreamingStatus_NotSupported;
    TextLineParser reader(&stream);
    EXPECT_FALSE(reader.SeekBytes(1));
    EXPECT_TRUE(reader.GotError());
    char* line = nullptr;
    EXPECT_EQ(reader.GetNextLine(&line), qvStreamingStatus_NotSupported);
    EXPECT_EQ(line, nullptr);
}

TEST(TextLineParser, NoStreamIsAnErrorNotACrash) {
    TextLineParser reader(nullptr);
    char* line = nullptr;
    EXPECT_EQ(reader.GetNextLine(&line), qvStreamingStatus_InvalidParam);
    EXPECT_EQ(line, nullptr);
    EXPECT_FALSE(reader.SeekBytes(0));
}

}  // namespace
