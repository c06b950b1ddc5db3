/*
 * Checks ID3TagReader on tags that Id3Builder and Id3v1Block assemble in memory. ReadTag appends
 * bytes standing for audio, wraps everything in a memory stream and picks the reader method from
 * the version byte, then returns the tags, the reported tag end and the ID3v1 result together. The
 * tests go from text decoding and single fields to picture locations, frame flags and tag sizes,
 * then to truncated files and the ID3v1 block. Damage inside a tag is expected to cost the frame
 * concerned while the frames around it are still read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/id3/ID3TagReader.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/Id3Builder.h"
#include "tests/support/LogCapture.h"

namespace {

constexpr size_t kAudioBytes = 256;

// mTagEnd starts at 0 and is passed to the ID3v2 methods by reference, so 0 afterwards means that
// no end was reported. mfV1 is set by the ID3v1 path alone.
struct TagResult {
    qvID3Tags mTags;
    qvuint64 mTagEnd = 0;
    bool mfV1 = false;
};

// Runs the reader that the file's header selects over the bytes, followed by
// some bytes standing for the audio.
TagResult ReadTag(std::vector<uint8_t> aBytes, bool afReportSize = true,
                  size_t anAudioBytes = kAudioBytes) {
    // The bytes are added before the stream is given the pointer, because the insert can move the
    // vector's storage.
    aBytes.insert(aBytes.end(), anAudioBytes, 0);
    qvMemoryMediaStream stream(aBytes.data(), aBytes.size(), afReportSize);
    TagResult result;
    ID3TagReader reader(stream, result.mTags);
    // Byte 3 follows the "ID3" marker and holds the major version. Files too short to have it, and
    // those starting with zeros or with a bare "TAG" block, end up in the ID3v1 reader.
    switch (aBytes.size() > 3 ? aBytes[3] : 0) {
        case 4:
            reader.GetID3v24(result.mTagEnd);
            break;
        case 3:
            reader.GetID3v23(result.mTagEnd);
            break;
        case 2:
            reader.GetID3v2(result.mTagEnd);
            break;
        default:
            result.mfV1 = reader.GetID3v1();
    }
    return result;
}

// Latin-1 codes equal the first 256 Unicode code points, so each character becomes one UTF-16 unit
// with a zero high byte. No byte order mark or terminator is added; callers put them in where a
// case needs them.
std::string Utf16(const std::string& aLatin1, bool afBigEndian) {
    std::string out;
    for (unsigned char c : aLatin1) {
        out += afBigEndian ? std::string{'\0', static_cast<char>(c)}
                           : std::string{static_cast<char>(c), '\0'};
    }
    return out;
}

// ID3v2.2 uses frame identifiers of three letters, the later versions four.
const char* TitleId(int aMajor) {
    return aMajor == 2 ? "TT2" : "TIT2";
}

// Each encoding has to end as the same UTF-8 title in all three versions, including encodings 2
// and 3, which the standard introduced with 2.4. Text after a terminator is dropped and
// surrounding blanks are trimmed. The explicit lengths are needed where a string contains zero
// bytes.
TEST(ID3TagReader, TextEncodingsInEveryVersion) {
    struct Case {
        const char* mName;
        uint8_t mEncoding;
        std::string mBytes;
    };
    const std::string cafe = "Caf\xC3\xA9";
    const Case cases[] = {
        {"latin-1", 0, "Caf\xE9"},
        {"latin-1 with terminator and blanks", 0, std::string("  Caf\xE9 \0junk", 12)},
        {"utf-16 little-endian mark", 1,
         "\xFF\xFE" + Utf16("Caf\xE9", false) + std::string(2, '\0')},
        {"utf-16 big-endian mark", 1, "\xFE\xFF" + Utf16("Caf\xE9", true)},
        {"utf-16 big-endian without mark", 2, Utf16("Caf\xE9", true)},
        {"utf-8", 3, cafe + std::string("\0more", 5)},
    };
    for (int major : {2, 3, 4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.mName) + " in 2." + std::to_string(major));
            TagResult r =
                ReadTag(Id3Builder(major).Text(TitleId(major), c.mBytes, c.mEncoding).Build());
            EXPECT_EQ(r.mTags.mTitle, cafe.c_str());
        }
    }
}

TEST(ID3TagReader, MalformedTextStaysInsideThePayload) {
    // An odd UTF-16 byte count, no terminator, invalid UTF-8: text comes back
    // valid and nothing outside the frame is read (the sanitizers check that).
    TagResult odd = ReadTag(Id3Builder(3)
                                .Text("TIT2",
                                      std::string("\xFF\xFE"
                                                  "A\0B",
                                                  5),
                                      1)
                                .Text("TALB", "Next")
                                .Build());
    EXPECT_EQ(odd.mTags.mTitle, "A");
    EXPECT_EQ(odd.mTags.mAlbum, "Next");
    // 0xC3 opens a two-byte UTF-8 sequence whose second byte is absent. The test asks for valid
    // UTF-8 starting with "ok" and leaves open what becomes of the dangling byte.
    TagResult bad = ReadTag(Id3Builder(4).Text("TIT2", "ok\xC3", 3).Build());
    EXPECT_TRUE(qvCString::IsValidUTF8(bad.mTags.mTitle.CStr(), bad.mTags.mTitle.Length()));
    EXPECT_TRUE(bad.mTags.mTitle.StartsWith("ok"));
}

// TPE2 takes mCreator whether it comes before or after TPE1, so the later frame must not simply
// overwrite the earlier one. TPE1 fills the field when it is alone.
TEST(ID3TagReader, LeadPerformerWinsInEitherOrder) {
    TagResult first = ReadTag(Id3Builder(3).Text("TPE1", "A").Text("TPE2", "B").Build());
    TagResult second = ReadTag(Id3Builder(3).Text("TPE2", "B").Text("TPE1", "A").Build());
    TagResult only = ReadTag(Id3Builder(2).Text("TP1", "A").Build());
    EXPECT_EQ(first.mTags.mCreator, "B");
    EXPECT_EQ(second.mTags.mCreator, "B");
    EXPECT_EQ(only.mTags.mCreator, "A");
}

// A number, bare or in parentheses, is looked up in the genre table, and text after the
// parentheses is preferred to the number. 147 is the last number with a name here: a bare 148
// stays as text, while "(148)" becomes "Other".
TEST(ID3TagReader, GenreForms) {
    const std::pair<const char*, const char*> cases[] = {
        {"(13)", "Pop"},   {"(13)Pop Rock", "Pop Rock"}, {"13", "Pop"},
        {"148", "148"},    {"(148)", "Other"},           {"( 17 )", "Rock"},
        {"0", "Blues"},    {"147", "Synthpop"},          {"Trip Hop", "Trip Hop"},
        {"(RX)", "Remix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(ReadTag(Id3Builder(3).Text("TCON", c.first).Build()).mTags.mGenre, c.second);
    }
}

// The part before the slash counts. 70000 is limited to 65535 instead of wrapping to 4464, and
// text that does not start with a number leaves both the flag and the value unset.
TEST(ID3TagReader, TrackAndDiscNumbers) {
    struct Case {
        const char* mText;
        bool mfSet;
        uint16_t mNumber;
    };
    const Case cases[] = {{"5/12", true, 5},
                          {"7", true, 7},
                          {"70000", true, 65535},
                          {"x/12", false, 0},
                          {"", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        TagResult r = ReadTag(Id3Builder(4).Text("TRCK", c.mText).Text("TPOS", c.mText).Build());
        EXPECT_EQ(r.mTags.mfHasTrackNumber, c.mfSet);
        EXPECT_EQ(r.mTags.mfHasDiscNumber, c.mfSet);
        EXPECT_EQ(r.mTags.mTrackNumber, c.mNumber);
        EXPECT_EQ(r.mTags.mDiscNumber, c.mNumber);
    }
    TagResult v22 = ReadTag(Id3Builder(2).Text("TRK", "3/9").Text("TPA", "2/2").Build());
    EXPECT_EQ(v22.mTags.mTrackNumber, 3);
    EXPECT_EQ(v22.mTags.mDiscNumber, 2);
}

TEST(ID3TagReader, LengthAndDates) {
    // TLEN is in milliseconds while mDuration is in seconds: 215000 / 1000 = 215.
    TagResult length = ReadTag(Id3Builder(3).Text("TLEN", "215000").Build());
    EXPECT_TRUE(length.mTags.mfHasLength);
    EXPECT_EQ(length.mTags.mDuration, 215u);
    EXPECT_FALSE(ReadTag(Id3Builder(3).Text("TLEN", "long").Build()).mTags.mfHasLength);

    TagResult v24 = ReadTag(Id3Builder(4).Text("TDRC", "2009").Build());
    EXPECT_EQ(v24.mTags.mDate, "2009;;;");
    // The TORY year, read after the full TDRC date, replaces it. The trailing ";;;" belongs to the
    // form in which the record stores dates.
    TagResult later =
        ReadTag(Id3Builder(4).Text("TDRC", "2009-05-01").Text("TORY", "1999").Build());
    EXPECT_EQ(later.mTags.mDate, "1999;;;");
    EXPECT_EQ(ReadTag(Id3Builder(4).Text("TDRC", "2009-05-01").Build()).mTags.mDate,
              "2009-05-01;;;");
    // TDRC belongs to 2.4 only.
    EXPECT_TRUE(ReadTag(Id3Builder(3).Text("TDRC", "2009").Build()).mTags.mDate.IsEmpty());
    EXPECT_EQ(ReadTag(Id3Builder(2).Text("TYE", "1987").Build()).mTags.mDate, "1987;;;");
}

// Builds an APIC payload in file order. The MIME type gets its zero here but the description does
// not: callers include the terminator in aDescription, one byte or two depending on the encoding,
// so that the damaged cases can leave it out.
std::vector<uint8_t> ApicPayload(uint8_t anEncoding, const std::string& aMime, uint8_t aType,
                                 const std::string& aDescription, size_t anImageSize) {
    std::vector<uint8_t> payload{anEncoding};
    payload.insert(payload.end(), aMime.begin(), aMime.end());
    payload.push_back(0);
    payload.push_back(aType);
    payload.insert(payload.end(), aDescription.begin(), aDescription.end());
    payload.insert(payload.end(), anImageSize, 0xAB);
    return payload;
}

TEST(ID3TagReader, PictureLocation) {
    // The frame header at offset 100; 1 encoding byte, 9 MIME bytes and their
    // zero, the type, an empty description's zero: the image starts 13 bytes in.
    Id3Builder tag(3);
    // 10 bytes of tag header, 10 of frame header, one encoding byte and 79 letters put the next
    // frame at 100, which the assertion confirms before the offsets below rely on it.
    tag.Text("TIT2", std::string(79, 'x'));
    ASSERT_EQ(tag.NextOffset(), 100u);
    std::vector<uint8_t> apic = ApicPayload(0, "image/jpg", 3, std::string(1, '\0'), 5000 - 13);
    ASSERT_EQ(apic.size(), 5000u);
    TagResult r = ReadTag(tag.Frame("APIC", apic).Build());
    ASSERT_TRUE(r.mTags.mfHasPicture);
    // The common misspelling "image/jpg" is stored under its registered name.
    EXPECT_EQ(r.mTags.mPictureMimeType, "image/jpeg");
    // 100 + 10 bytes of frame header + 13 = 123 from the start of the file, and 5000 - 13 = 4987
    // bytes of image remain.
    EXPECT_EQ(r.mTags.mPictureOffset, 123u);
    EXPECT_EQ(r.mTags.mPictureSize, 4987u);
}

// Types 3, 0 and 0x12 are recorded as the tag's picture, type 4 is not. mImageStart counts from
// the start of the payload; for "image/png" with the description "cover" it is 1 + 9 + 1 + 1 + 6 =
// 18.
TEST(ID3TagReader, PictureTypesAndDescriptions) {
    struct Case {
        const char* mName;
        int mMajor;
        std::vector<uint8_t> mPayload;
        bool mfRecorded;
        const char* mMime;
        uint32_t mImageStart;
    };
    // The high byte of "b" and the first terminator byte form a pair of zeros at an odd position.
    // The end has to be searched in whole units: the image starts at 13 + 8 = 21, where a search
    // byte by byte would give 20.
    const std::string utf16Description = "\xFF\xFE" + Utf16("ab", false) + std::string(2, '\0');
    // A 2.2 picture has a fixed three-letter format instead of a MIME string, so the image starts
    // after 1 + 3 + 1 + 2 = 7 bytes.
    std::vector<uint8_t> pic22{0, 'P', 'N', 'G', 3, 'd', 0};
    pic22.insert(pic22.end(), 40, 0xCD);
    // A format without a known MIME type still gives a location; the type is left empty.
    std::vector<uint8_t> pic22Other{0, 'B', 'M', 'P', 0, 0};
    pic22Other.insert(pic22Other.end(), 40, 0xCD);
    const Case cases[] = {
        // Above 127 bytes a synchsafe frame size differs from a plain one.
        {"2.4 synchsafe frame size", 4, ApicPayload(0, "image/png", 3, std::string(1, '\0'), 300),
         true, "image/png", 13},
        {"front cover", 4, ApicPayload(3, "image/png", 3, std::string("cover\0", 6), 50), true,
         "image/png", 18},
        {"other", 3, ApicPayload(0, "image/jpeg", 0, std::string(1, '\0'), 50), true, "image/jpeg",
         14},
        {"band logo", 3, ApicPayload(0, "image/jpeg", 0x12, std::string(1, '\0'), 50), true,
         "image/jpeg", 14},
        {"back cover", 3, ApicPayload(0, "image/jpeg", 4, std::string(1, '\0'), 50), false, "", 0},
        {"utf-16 description", 3, ApicPayload(1, "image/jpeg", 3, utf16Description, 50), true,
         "image/jpeg", 21},
        {"2.2 PNG", 2, pic22, true, "image/png", 7},
        {"2.2 other format", 2, pic22Other, true, "", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Id3Builder tag(c.mMajor);
        // The offset is taken before the frame is added, and the frame header is 6 bytes long in
        // 2.2 and 10 in the later versions.
        size_t payloadOffset = tag.NextOffset() + (c.mMajor == 2 ? 6 : 10);
        TagResult r = ReadTag(tag.Frame(c.mMajor == 2 ? "PIC" : "APIC", c.mPayload).Build());
        ASSERT_EQ(r.mTags.mfHasPicture, c.mfRecorded);
        if (!c.mfRecorded) continue;
        EXPECT_EQ(r.mTags.mPictureMimeType, c.mMime);
        EXPECT_EQ(r.mTags.mPictureOffset, payloadOffset + c.mImageStart);
        EXPECT_EQ(r.mTags.mPictureSize, c.mPayload.size() - c.mImageStart);
    }
}

// A picture is recorded only if its image start can be found and at least one image byte follows.
// Each payload breaks one of these conditions, from a missing terminator to a description that
// ends exactly where the payload does.
TEST(ID3TagReader, DamagedPictureFramesRecordNothing) {
    struct Case {
        const char* mName;
        int mMajor;
        std::vector<uint8_t> mPayload;
    };
    std::vector<uint8_t> mimeWithoutEnd{0};
    mimeWithoutEnd.insert(mimeWithoutEnd.end(), 1500, 'i');
    // The terminator is present, but it comes after 12 + 1200 bytes, further in than the reader
    // looks.
    std::vector<uint8_t> descriptionBeyondBuffer =
        ApicPayload(0, "image/png", 3, std::string(1200, 'd'), 0);
    descriptionBeyondBuffer.push_back(0);
    descriptionBeyondBuffer.insert(descriptionBeyondBuffer.end(), 100, 0xAB);
    std::vector<uint8_t> utf16WithoutEnd = ApicPayload(1, "image/png", 3,
                                                       "\xFF\xFE"
                                                       "a\0b\0c",
                                                       0);
    const Case cases[] = {
        {"MIME type without terminator", 3, mimeWithoutEnd},
        {"no picture type byte", 3, {0, 'i', 'm', 0}},
        {"description without terminator", 4, ApicPayload(0, "image/png", 3, "desc", 0)},
        {"description end at the payload end", 3,
         ApicPayload(0, "image/png", 3, std::string(1, '\0'), 0)},
        {"description past the work buffer", 3, descriptionBeyondBuffer},
        {"utf-16 description without terminator", 3, utf16WithoutEnd},
        {"2.2 shorter than its fixed fields", 2, {0, 'J', 'P', 'G'}},
        {"2.2 without description", 2, {0, 'J', 'P', 'G', 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        TagResult r =
            ReadTag(Id3Builder(c.mMajor).Frame(c.mMajor == 2 ? "PIC" : "APIC", c.mPayload).Build());
        EXPECT_FALSE(r.mTags.mfHasPicture);
        EXPECT_EQ(r.mTags.mPictureSize, 0u);
    }
}

// The back cover comes last and is well formed, yet it is not of a recorded type, so the front
// cover's MIME type and offset must both survive. A mixture of the two frames would point at the
// wrong bytes.
TEST(ID3TagReader, LaterPictureReplacesEarlierOnlyWhenRecorded) {
    std::vector<uint8_t> front = ApicPayload(0, "image/png", 3, std::string(1, '\0'), 20);
    std::vector<uint8_t> back = ApicPayload(0, "image/jpeg", 4, std::string(1, '\0'), 20);
    TagResult r = ReadTag(Id3Builder(3).Frame("APIC", front).Frame("APIC", back).Build());
    ASSERT_TRUE(r.mTags.mfHasPicture);
    EXPECT_EQ(r.mTags.mPictureMimeType, "image/png");
    EXPECT_EQ(r.mTags.mPictureOffset, 10u + 10u + 13u);
}

// Unsynchronisation inserts zero bytes after 0xFF bytes, so the bytes stored in the file are not
// the image itself and an offset and size into the file would give a corrupt picture. Text is
// decoded by the reader and stays usable.
TEST(ID3TagReader, UnsynchronisedTagGivesNoPictureLocation) {
    std::vector<uint8_t> apic = ApicPayload(0, "image/png", 3, std::string(1, '\0'), 20);
    for (int major : {3, 4}) {
        SCOPED_TRACE(major);
        TagResult r =
            ReadTag(Id3Builder(major, 0x80).Text("TIT2", "Song").Frame("APIC", apic).Build());
        EXPECT_EQ(r.mTags.mTitle, "Song");
        EXPECT_FALSE(r.mTags.mfHasPicture);
    }
}

// The same bit has different meanings: 0x0040 marks encryption in 2.3 and grouping in 2.4. A frame
// whose content cannot be used gives no title but must be stepped over by its full size, which the
// album after it proves. The 2.3 grouping byte and the four bytes of the 2.4 data length come
// before the text and have to be skipped, or the encoding byte would be read from the wrong place.
TEST(ID3TagReader, FrameFlags) {
    struct Case {
        const char* mName;
        int mMajor;
        uint16_t mFlags;
        std::vector<uint8_t> mPayload;
        const char* mTitle;
    };
    const std::vector<uint8_t> song{0, 'S', 'o', 'n', 'g'};
    const Case cases[] = {
        {"2.3 compressed", 3, 0x0080, song, ""},
        {"2.3 encrypted", 3, 0x0040, song, ""},
        {"2.3 grouping byte", 3, 0x0020, {0x01, 0, 'S', 'o', 'n', 'g'}, "Song"},
        {"2.3 status flags only", 3, 0xE000, song, "Song"},
        {"2.4 grouping", 4, 0x0040, song, ""},
        {"2.4 compressed", 4, 0x0008, song, ""},
        {"2.4 encrypted", 4, 0x0004, song, ""},
        {"2.4 unsynchronised", 4, 0x0002, song, ""},
        {"2.4 data length", 4, 0x0001, {0, 0, 0, 5, 0, 'S', 'o', 'n', 'g'}, "Song"},
        {"2.4 unused bits", 4, 0x80A0, song, "Song"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        TagResult r = ReadTag(
            Id3Builder(c.mMajor).Frame("TIT2", c.mPayload, c.mFlags).Text("TALB", "After").Build());
        EXPECT_EQ(r.mTags.mTitle, c.mTitle);
        EXPECT_EQ(r.mTags.mAlbum, "After");
    }
}

TEST(ID3TagReader, FlagFieldsLongerThanTheFrameApplyNothing) {
    // A one-byte frame holding only its grouping byte, a 2.4 frame too short
    // for its data-length field: the next frames must not be read as text.
    // Enough bytes follow the tag for a work-buffer read to succeed.
    TagResult grouping = ReadTag(
        Id3Builder(3).Frame("TIT2", {0x01}, 0x0020).Text("TALB", "After").Build(), true, 4096);
    EXPECT_TRUE(grouping.mTags.mTitle.IsEmpty());
    EXPECT_EQ(grouping.mTags.mAlbum, "After");
    // Three payload bytes cannot hold the four of the length field, so 3 - 4 must not end up as a
    // huge text size.
    TagResult length = ReadTag(
        Id3Builder(4).Frame("TIT2", {0, 0, 1}, 0x0001).Text("TALB", "After").Build(), true, 4096);
    EXPECT_TRUE(length.mTags.mTitle.IsEmpty());
    EXPECT_EQ(length.mTags.mAlbum, "After");
}

TEST(ID3TagReader, V23PaddingAndEmptyFrames) {
    // Extended header with 20 bytes of padding: a frame written into the
    // padding is not read.
    Id3Builder padded(3, 0x40);
    padded.Raw({0, 0, 0, 6, 0, 0, 0, 0, 0, 20}).Text("TIT2", "Song");
    padded.Text("TALB", "Hidden").Padding(20 - 16);
    TagResult r = ReadTag(padded.Build());
    EXPECT_EQ(r.mTags.mTitle, "Song");
    EXPECT_TRUE(r.mTags.mAlbum.IsEmpty());
    // The reported end includes the padding, plus the 10 bytes of the tag header that BodySize
    // leaves out.
    EXPECT_EQ(r.mTagEnd, 10u + padded.BodySize());

    // A frame of size zero, be it unknown or a title, does not end the walk in 2.3: the album
    // behind both is still read.
    TagResult empty = ReadTag(
        Id3Builder(3).Frame("TXXX", {}).Frame("TIT2", {}, 0, 0).Text("TALB", "After").Build());
    EXPECT_EQ(empty.mTags.mAlbum, "After");
}

TEST(ID3TagReader, ExtendedHeaderSizes) {
    // An extended-header size that would reach past the tag is ignored, in
    // 64-bit arithmetic: the frames are still found.
    Id3Builder huge(3, 0x40);
    huge.Raw({0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 0, 0, 0}).Text("TIT2", "Song");
    TagResult r = ReadTag(huge.Build());
    EXPECT_EQ(r.mTags.mTitle, "Song");
    EXPECT_EQ(r.mTagEnd, 10u + huge.BodySize());

    LogCapture log;
    Id3Builder padding(3, 0x40);
    // The declared padding of 0x0100 = 256 bytes exceeds the whole body of 10 + 15 bytes. The
    // frames are given up, but the tag end is still reported, so the data after the tag can be
    // located.
    padding.Raw({0, 0, 0, 6, 0, 0, 0, 0, 0x01, 0}).Text("TIT2", "Song");
    TagResult tooMuch = ReadTag(padding.Build());
    EXPECT_TRUE(log.Contains("MP3: padding too big\n"));
    EXPECT_TRUE(tooMuch.mTags.mTitle.IsEmpty());
    EXPECT_EQ(tooMuch.mTagEnd, 10u + padding.BodySize());

    // The 2.4 size counts its own four bytes, so 6 covers the whole extended header. In 2.3 the
    // same 6 leaves them out and the header takes 10 bytes.
    Id3Builder v24(4, 0x40);
    v24.Raw({0, 0, 0, 6, 1, 0}).Text("TIT2", "Song");
    EXPECT_EQ(ReadTag(v24.Build()).mTags.mTitle, "Song");
}

// ReadTag puts 256 bytes behind each tag, so an end taken from the stream's length would not
// match. Whatever stops the walk, the end must come from the size in the tag header.
TEST(ID3TagReader, TagEndIsReportedOnEveryExitAfterTheHeader) {
    struct Case {
        const char* mName;
        std::vector<uint8_t> mTag;
        qvuint64 mTagEnd;
        const char* mTitle;
    };
    // The last frame ends exactly at the tag's end (no padding).
    std::vector<uint8_t> v23 = Id3Builder(3).Text("TALB", "A").Text("TIT2", "Last").Build();
    std::vector<uint8_t> v22 = Id3Builder(2).Text("TAL", "A").Text("TT2", "Last").Build();
    std::vector<uint8_t> v24 = Id3Builder(4).Text("TALB", "A").Text("TIT2", "Last").Build();
    // The tag header's size does not count the footer: the body is 10 + 1 + 4 = 15 bytes, the size
    // repeated in the footer, and the end lies at 10 + 15 + 10 = 35.
    std::vector<uint8_t> footer = Id3Builder(4, 0x10).Text("TIT2", "Last").Build();
    footer.insert(footer.end(), {'3', 'D', 'I', 4, 0, 0x10, 0, 0, 0, 15});
    std::vector<uint8_t> experimental = Id3Builder(3, 0x20).Text("TIT2", "Last").Build();
    // The last frame claims 500 bytes and has two. It is dropped, while the title before it and
    // the tag end remain.
    std::vector<uint8_t> beyondTag =
        Id3Builder(3).Text("TIT2", "Last").Frame("TALB", {0, 'x'}, 0, 500).Build();
    std::vector<uint8_t> v22Beyond =
        Id3Builder(2).Text("TT2", "Last").Frame("TAL", {0, 'x'}, 0, 500).Build();
    // Three bytes are too few for another frame header, so the walk must stop without reading one
    // across the tag's end.
    std::vector<uint8_t> v24Short = Id3Builder(4).Text("TIT2", "Last").Raw({'T', 'A', 'L'}).Build();
    std::vector<uint8_t> v24Padded = Id3Builder(4).Text("TIT2", "Last").Padding(300).Build();
    const Case cases[] = {
        {"2.3 unpadded", v23, v23.size(), "Last"},
        {"2.2 unpadded", v22, v22.size(), "Last"},
        {"2.4 unpadded", v24, v24.size(), "Last"},
        {"2.4 footer", footer, footer.size(), "Last"},
        {"experimental", experimental, experimental.size(), ""},
        {"2.3 frame beyond the tag", beyondTag, beyondTag.size(), "Last"},
        {"2.2 frame beyond the tag", v22Beyond, v22Beyond.size(), "Last"},
        {"2.4 partial frame header", v24Short, v24Short.size(), "Last"},
        {"2.4 padding", v24Padded, v24Padded.size(), "Last"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        TagResult r = ReadTag(c.mTag);
        EXPECT_EQ(r.mTagEnd, c.mTagEnd);
        EXPECT_EQ(r.mTags.mTitle, c.mTitle);
    }
}

TEST(ID3TagReader, TagsLargerThanTheFile) {
    LogCapture log;
    // 0x0FFFFFFF is the largest size that four synchsafe bytes of 7 bits each can hold.
    std::vector<uint8_t> big = Id3Builder(3).Text("TIT2", "Song").TagSize(0x0FFFFFFF).Build();
    TagResult known = ReadTag(big);
    // With a known file size the claim can be disproved, so the tag is refused before its frames
    // are read and no end is reported.
    EXPECT_EQ(known.mTagEnd, 0u);
    EXPECT_TRUE(known.mTags.mTitle.IsEmpty());
    EXPECT_TRUE(log.Contains(
        "MP3: TSize out of file or experimental not supported (experimental = 0x0)\n"));
    // Of unknown size the stream is walked until its data ends.
    TagResult unknown = ReadTag(big, false, 0);
    EXPECT_EQ(unknown.mTags.mTitle, "Song");
    EXPECT_EQ(ReadTag(Id3Builder(2).Text("TT2", "Song").TagSize(0x0FFFFFFF).Build()).mTagEnd, 0u);
    EXPECT_TRUE(log.Contains("MP3: TSize out of file\n"));
    // A frame claiming more than the file has.
    TagResult frame =
        ReadTag(Id3Builder(4).Text("TIT2", "Song").Frame("TALB", {0, 'a'}, 0, 0x0FFFFFFF).Build(),
                false, 0);
    EXPECT_EQ(frame.mTags.mTitle, "Song");
    EXPECT_TRUE(frame.mTags.mAlbum.IsEmpty());
}

TEST(ID3TagReader, TruncatedTagsKeepWhatWasRead) {
    std::vector<uint8_t> tag =
        Id3Builder(3)
            .Text("TIT2", "Song")
            .Text("TPE1", "Artist")
            .Frame("APIC", ApicPayload(0, "image/png", 3, std::string(1, '\0'), 3000))
            .Build();
    // Each possible cut is tried, including the empty file and cuts inside the tag header, a frame
    // header and the picture. The stream's size is not reported, so the reader notices the cut
    // when its reads fall short.
    for (size_t length = 0; length <= tag.size(); ++length) {
        std::vector<uint8_t> prefix(tag.begin(), tag.begin() + length);
        TagResult r = ReadTag(prefix, false, 0);
        // 10 bytes of tag header and 15 of the TIT2 frame: from this length on the title is
        // complete and has to be found.
        if (length >= 10 + 15) {
            EXPECT_EQ(r.mTags.mTitle, "Song") << length;
        }
        if (r.mTags.mfHasPicture) {
            // The bound is the full tag, not the prefix: the location follows from the frame's
            // sizes, so it may reach past a cut in the image data but never past the tag.
            EXPECT_LE(r.mTags.mPictureOffset + r.mTags.mPictureSize, tag.size());
        }
    }
}

TEST(ID3TagReader, Version1Block) {
    std::vector<uint8_t> file(500, 0);
    // The title fills its field of 30 bytes without a terminator, and the final 'Z' shows that the
    // last byte is neither lost nor followed by bytes of the next field.
    std::string full(30, 'T');
    full[29] = 'Z';
    std::vector<uint8_t> block = Id3v1Block(full, " Artist  ", "Album", 8);
    file.insert(file.end(), block.begin(), block.end());
    // No audio is appended, since the block has to be the last 128 bytes of the file.
    TagResult r = ReadTag(file, true, 0);
    EXPECT_TRUE(r.mfV1);
    EXPECT_EQ(r.mTags.mTitle, full.c_str());
    EXPECT_EQ(r.mTags.mCreator, "Artist");
    EXPECT_EQ(r.mTags.mAlbum, "Album");
    EXPECT_EQ(r.mTags.mGenre, "Jazz");

    // The last byte of the block is the genre. 200 has no name in the table, so the genre stays
    // empty while the block still counts as found.
    file.back() = 200;
    TagResult unknownGenre = ReadTag(file, true, 0);
    EXPECT_TRUE(unknownGenre.mfV1);
    EXPECT_TRUE(unknownGenre.mTags.mGenre.IsEmpty());

    LogCapture log;
    EXPECT_FALSE(ReadTag(std::vector<uint8_t>(600, 0), true, 0).mfV1);
    EXPECT_TRUE(log.Contains("MP3: Cannot find 'TAG' marker\n"));
    // The block is located from the end of the file, so it cannot be found when the stream's size
    // is unknown, nor when one byte short of 128.
    EXPECT_FALSE(ReadTag(block, false, 0).mfV1);
    EXPECT_FALSE(ReadTag(std::vector<uint8_t>(block.begin() + 1, block.end()), true, 0).mfV1);
    EXPECT_TRUE(log.Contains("MP3: size = 127 (unknown or too small)\n"));
}

// The year as a bare year in the record's date form; an ID3v1.1 block (byte
// 125 zero) carries the track number in byte 126.
TEST(ID3TagReader, Version1YearAndTrack) {
    // Year and track are independent: a blank or invalid year leaves the date empty without
    // affecting the track number. An mTrack of 0 stands for no track.
    struct Case {
        const char* mName;
        std::string mYear;
        int mTrack;
        std::string mComment;
        const char* mDate;
        bool mfHasTrack;
        uint16_t mTrackNumber;
    };
    // The comment field covers bytes 97 to 126, so 30 characters put a letter in byte 125 and the
    // block is read as version 1.0.
    const std::string longComment(30, 'c');
    const Case cases[] = {
        {"year, no track", "1999", 0, "", "1999;;;", false, 0},
        {"year and track", "2003", 7, "Nice", "2003;;;", true, 7},
        {"track 255", "2003", 255, "", "2003;;;", true, 255},
        {"blank year", "    ", 3, "", "", true, 3},
        {"empty year", "", 0, "", "", false, 0},
        {"year padded with blanks", "84  ", 0, "", "84;;;", false, 0},
        {"not a number", "19x9", 0, "", "", false, 0},
        // A comment of 30 bytes leaves no room for a track number.
        {"ID3v1.0 comment", "1999", 0, longComment, "1999;;;", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> file(500, 0);
        std::vector<uint8_t> block = Id3v1Block("T", "A", "B", 8, c.mYear, c.mTrack, c.mComment);
        file.insert(file.end(), block.begin(), block.end());
        TagResult r = ReadTag(file, true, 0);
        ASSERT_TRUE(r.mfV1);
        EXPECT_EQ(r.mTags.mDate, c.mDate);
        EXPECT_EQ(r.mTags.mfHasTrackNumber, c.mfHasTrack);
        EXPECT_EQ(r.mTags.mTrackNumber, c.mTrackNumber);
    }
}

}  // namespace

// TPE1 and TPE2 are also kept apart as track artist and album artist, and a missing one stays
// empty instead of borrowing the other. A compilation flag of "0" or one that is not a number
// counts as false.
TEST(ID3TagReader, AlbumArtistTrackArtistAndCompilation) {
    struct Case {
        const char* mName;
        std::vector<uint8_t> mTag;
        const char* mAlbumArtist;
        const char* mTrackArtist;
        bool mfCompilation;
    } cases[] = {
        {"both artists",
         Id3Builder(4).Text("TPE1", "T").Text("TPE2", "A").Text("TCMP", "1").Build(), "A", "T",
         true},
        {"band only", Id3Builder(3).Text("TPE2", "A").Text("TCMP", "0").Build(), "A", "", false},
        {"ID3v2.2 frames", Id3Builder(2).Text("TP1", "T").Text("TCP", "1").Build(), "", "T", true},
        {"a flag that is no number", Id3Builder(3).Text("TCMP", "yes").Build(), "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        TagResult result = ReadTag(c.mTag);
        EXPECT_EQ(result.mTags.mAlbumArtist, c.mAlbumArtist);
        EXPECT_EQ(result.mTags.mTrackArtist, c.mTrackArtist);
        EXPECT_EQ(result.mTags.mfCompilation, c.mfCompilation);
    }
}

// The list takes pictures of other types too, in file order, until the cap is reached; the single
// picture of the record keeps its own choice by type.
TEST(ID3TagReader, EveryPictureIsListedWithItsTypeUpToTheCap) {
    Id3Builder tag(3);
    for (int i = 0; i < 20; ++i) {
        // The length is given because the text starts with the zero of the encoding byte: 1 + 9 +
        // 1 = 11 bytes, up to the end of the MIME type.
        std::string frame("\0image/png\0", 11);
        frame += static_cast<char>(i == 5 ? 3 : 4);  // one front cover among back covers
        // The remainder keeps the number to one digit, so each image is 8 bytes long, the size
        // checked below.
        frame += std::string("\0", 1) + "PNGDATA" + std::to_string(i % 10);
        tag.Frame("APIC", std::vector<uint8_t>(frame.begin(), frame.end()));
    }
    TagResult result = ReadTag(tag.Build());
    // The assertion stops the test if the list has another length, before the entries are accessed
    // by index.
    ASSERT_EQ(result.mTags.mPictures.size(), qvMediaInfo::kMaxPictures);
    EXPECT_EQ(result.mTags.mPictures[0].mType, 4u);
    EXPECT_EQ(result.mTags.mPictures[5].mType, 3u);
    EXPECT_EQ(result.mTags.mPictures[5].mMimeType, "image/png");
    EXPECT_EQ(result.mTags.mPictures[5].mSize, 8u);
    // The record's one picture is still the front cover.
    EXPECT_EQ(result.mTags.mPictureOffset, result.mTags.mPictures[5].mOffset);
}
