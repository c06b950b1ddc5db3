/*
 * Checks the text helpers: number parsing and slicing, UTF-8 repair, conversion to UTF-8, Base64,
 * dates and path names. The tests are independent of each other. Converters and Base64 return
 * buffers that the caller must release with qvFree, which Take does for the text results and the
 * Base64 round trip does by hand. Malformed input is either refused or replaced, depending on the
 * helper, and the tables state which.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/util/qvBase64.h"
#include "platform/util/qvCString.h"
#include "platform/util/qvDateTime.h"
#include "platform/util/qvMemory.h"
#include "platform/util/qvPathName.h"
#include "platform/util/qvUTF.h"

namespace {

// Takes over the buffer and frees it. A null result becomes the text "(null)", so it shows up as a
// failed comparison, where building a string from null would be undefined.
std::string Take(char* aText) {
    std::string out = aText ? aText : "(null)";
    qvFree(aText);
    return out;
}

TEST(CString, NumbersAndSlices) {
    uint32 u = 0;
    int32 i = 0;
    EXPECT_TRUE(qvCString(" 42 ").ToUInt32(u));
    EXPECT_EQ(u, 42u);
    EXPECT_TRUE(qvCString("4294967295").ToUInt32(u));
    // One above the largest uint32 is refused, not wrapped to 0.
    EXPECT_FALSE(qvCString("4294967296").ToUInt32(u));
    EXPECT_FALSE(qvCString("12a").ToUInt32(u));
    EXPECT_FALSE(qvCString("").ToUInt32(u));
    EXPECT_TRUE(qvCString("-2147483648").ToInt32(i));
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_FALSE(qvCString("2147483648").ToInt32(i));

    qvCString text("3/12");
    EXPECT_EQ(text.BeforeFirst('/'), "3");
    EXPECT_EQ(text.AfterFirst('/'), "12");
    // Without the separator the part before it is the whole text and the part after it is empty,
    // so "3" and "3/12" can be split by the same two calls.
    EXPECT_EQ(qvCString("3").AfterFirst('/'), "");
    EXPECT_EQ(qvCString("3").BeforeFirst('/'), "3");
    EXPECT_EQ(qvCString("a.b.c").BeforeLast('.'), "a.b");
    EXPECT_EQ(text.Mid(10), "");
    EXPECT_EQ(qvCString("  x y \r\n").TrimLeftRight(), "x y");
    EXPECT_EQ(qvCString("Mixed").Upper(), "MIXED");
    EXPECT_EQ(qvCString::Format("%s;%u;;", "2009", 5u), "2009;5;;");
    EXPECT_EQ(qvCString("abc").Find("c"), 2);
    EXPECT_EQ(qvCString("abc").Find("d"), qvCString::kNotFound);
}

// The repair happens in place and the return value tells whether the text was valid beforehand.
// Each rejected byte gets its own U+FFFD: the two bytes of the overlong form give two, the three
// of the surrogate give three.
TEST(CString, ValidateUTF8ReplacesMalformedSequences) {
    struct Case {
        std::string mIn, mOut;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"bad\xFF", "bad\xEF\xBF\xBD"},
        {"\xC3", "\xEF\xBF\xBD"},                                  // cut short
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
    };
    for (const Case& c : cases) {
        qvCString text(c.mIn);
        EXPECT_EQ(text.ValidateUTF8(), c.mIn == c.mOut);
        EXPECT_EQ(text.Str(), c.mOut);
    }
}

TEST(TextConverters, ProduceValidUTF8FromAnyInput) {
    EXPECT_EQ(Take(qvUTF_ISO88591ToUTF8("caf\xE9", 4)), "caf\xC3\xA9");
    // The literal is split because 'A' is a hex digit and would otherwise be read as part of the
    // \xFE escape. The size is passed separately since the text holds NUL bytes.
    EXPECT_EQ(Take(qvUTF_UTF16BOMToUTF8("\xFF\xFE"
                                        "A\0\xE9\0",
                                        6)),
              "A\xC3\xA9");
    EXPECT_EQ(Take(qvUTF_UTF16BOMToUTF8("\xFE\xFF\0A\0\xE9", 6)), "A\xC3\xA9");
    // A surrogate pair: 0x10000 + (0x3D << 10) + 0x200 is U+1F600, four bytes in UTF-8.
    EXPECT_EQ(Take(qvUTF_UTF16BEToUTF8("\xD8\x3D\xDE\x00", 4)), "\xF0\x9F\x98\x80");
    // An odd byte count drops the last byte; a lone surrogate becomes U+FFFD.
    EXPECT_EQ(Take(qvUTF_UTF16BEToUTF8("\0A\0", 3)), "A");
    EXPECT_EQ(Take(qvUTF_UTF16BEToUTF8("\xD8\x3D\0A", 4)),
              "\xEF\xBF\xBD"
              "A");
    // The text ends at its terminator even when the size says more.
    EXPECT_EQ(Take(qvUTF_UTF16BEToUTF8("\0A\0\0\0B", 6)), "A");
    // The length is in bytes, not characters, and leaves out the terminator.
    EXPECT_EQ(qvStrLen_UTF16_Unaligned("A\0B\0\0\0", 6), 4u);
    EXPECT_EQ(qvStrLen_UTF16_Unaligned("A\0\0B\0\0", 6), 4u);  // pairs at even offsets only
    // Without a terminator the size is rounded down to whole pairs.
    EXPECT_EQ(qvStrLen_UTF16_Unaligned("ABC", 3), 2u);
}

TEST(Base64, RoundTripAndRejects) {
    const uint8 data[] = {0, 1, 2, 253, 254, 255, 'x'};
    // Sizes 0 to 7 meet every remainder of a division by 3, and so every amount of padding. Size 0
    // must still give buffers and not null, because null stands for failure.
    for (size_t n = 0; n <= sizeof data; ++n) {
        char* text = qvBase64_Encode(data, n);
        ASSERT_NE(text, nullptr);
        size_t size = 0;
        uint8* back = qvBase64_Decode(text, std::string(text).size(), &size);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(size, n);
        EXPECT_EQ(std::string(back, back + size), std::string(data, data + n));
        qvFree(text);
        qvFree(back);
    }
    EXPECT_EQ(Take(qvBase64_Encode(reinterpret_cast<const uint8*>("Man"), 3)), "TWFu");
    size_t size = 0;
    EXPECT_EQ(qvBase64_Decode("TW!u", 4, &size), nullptr);
}

TEST(DateTime, IsoAndRfc1123Forms) {
    // Parts the text does not give are expected as 0, as in "2009" with month and day 0. A refused
    // text leaves everything at 0: "2009-13-01" does not keep its year.
    struct Case {
        const char* mText;
        bool mfIso;
        bool mfOk;
        int mYear, mMonth, mDay, mHour, mMinute, mSecond;
    } cases[] = {
        {"2009-05-14T10:20:30Z", true, true, 2009, 5, 14, 10, 20, 30},
        {"2009-05-14", true, true, 2009, 5, 14, 0, 0, 0},
        {"2009", true, true, 2009, 0, 0, 0, 0, 0},
        {"2009-13-01", true, false, 0, 0, 0, 0, 0, 0},
        {"20", true, false, 0, 0, 0, 0, 0, 0},
        {"Thu, 14 May 2009 10:20:30 GMT", false, true, 2009, 5, 14, 10, 20, 30},
        {"14 May 2009", false, true, 2009, 5, 14, 0, 0, 0},
        {"Thu, 14 Foo 2009", false, false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        qvDateTime date;
        EXPECT_EQ(c.mfIso ? date.ParseISO(c.mText) : date.ParseRFC1123(c.mText), c.mfOk);
        EXPECT_EQ(date.GetYear(), c.mYear);
        EXPECT_EQ(date.GetMonth(), c.mMonth);
        EXPECT_EQ(date.GetDay(), c.mDay);
        EXPECT_EQ(date.GetHour(), c.mHour);
        EXPECT_EQ(date.GetMinute(), c.mMinute);
        EXPECT_EQ(date.GetSecond(), c.mSecond);
    }
}

TEST(PathName, SplitsBothSeparatorStyles) {
    qvPathName unix("/music/a.b/song.MP3");
    // The directory keeps its closing separator, so directory and file name put together give the
    // path again. The dot in "a.b" belongs to the directory and starts no extension.
    EXPECT_EQ(unix.GetDirectory(), "/music/a.b/");
    EXPECT_EQ(unix.GetFileName(), "song.MP3");
    EXPECT_EQ(unix.GetExtension(), "MP3");
    qvPathName windows("C:\\Music\\track.flac");
    EXPECT_EQ(windows.GetFileName(), "track.flac");
    EXPECT_EQ(windows.GetDirectory(), "C:\\Music\\");
    // A dot at the start of the name begins no extension.
    EXPECT_EQ(qvPathName(".hidden").GetExtension(), "");
    EXPECT_EQ(qvPathName("noext").GetExtension(), "");
}

}  // namespace
