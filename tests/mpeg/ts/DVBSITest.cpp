// DVB service and event names of a transport stream (ETSI EN 300 468): the
// SDT's service name and the present event of the EIT present/following,
// gathered from the packets the start phase reads, and the character tables
// of their texts (Annex A).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/qvInfoKeys.h"
#include "mpeg/ts/MPEGTSParser2.h"
#include "mpeg/ts/qvDVBText.h"
#include "tests/support/MpegVideoBuilder.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/PesBuilder.h"
#include "tests/support/TsBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kPmtPID = 0x1000;
constexpr uint16_t kVideoPID = 0x100;

// Passes the length explicitly, so zero bytes inside a text reach the decoder.
std::string Decode(const std::string& aBytes) {
    qvCString text = qvDVBText_ToUTF8(reinterpret_cast<const uint8*>(aBytes.data()), aBytes.size());
    return text.Str();
}

// One length byte, then the characters, as strings are stored in DVB descriptors. The cast keeps
// the low 8 bits, so aText must stay within 255 bytes.
Bytes Text(const std::string& aText) {
    Bytes out = {static_cast<uint8_t>(aText.size())};
    out.insert(out.end(), aText.begin(), aText.end());
    return out;
}

Bytes Cat(std::initializer_list<Bytes> aParts) {
    Bytes out;
    for (const Bytes& part : aParts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The length byte counts aBody alone, not the tag or itself; aBody must stay within 255 bytes too.
Bytes WithLength(uint8_t aTag, const Bytes& aBody) {
    return Cat({{aTag, static_cast<uint8_t>(aBody.size())}, aBody});
}

// SDT body after section_length (5.2.3): one service with a service descriptor.
Bytes SdtBody(const std::string& aName) {
    // The service name goes last, so its length byte sits at a known distance from the end of the
    // body. The damage test below counts on that.
    Bytes descriptor = WithLength(0x48, Cat({{0x01}, Text("Provider"), Text(aName)}));
    // The shift binds before the or: 0x80 fills the status bits, and the low four bits take the
    // top of the 12-bit descriptor length.
    Bytes service = Cat({{0x00, 0x01, 0xFC, static_cast<uint8_t>(0x80 | descriptor.size() >> 8),
                          static_cast<uint8_t>(descriptor.size())},
                         descriptor});
    return Cat({{0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x01, 0xFF}, service});
}

// EIT body after section_length (5.2.4): one event with a short event descriptor.
Bytes EitBody(uint8_t aSection, const std::string& aTitle, const std::string& aText) {
    Bytes descriptor = WithLength(0x4D, Cat({{'e', 'n', 'g'}, Text(aTitle), Text(aText)}));
    // The event id, five bytes of start time and three of duration come first, which puts the
    // descriptor loop length at offset 10 of the event.
    Bytes event = Cat({{0x00, 0x07, 0xE5, 0x1A, 0x12, 0x00, 0x00, 0x00, 0x30, 0x00,
                        static_cast<uint8_t>(0x80 | descriptor.size() >> 8),
                        static_cast<uint8_t>(descriptor.size())},
                       descriptor});
    // aSection is the section number: 0 carries the present event, 1 the following one. These 11
    // bytes stand before the event.
    return Cat({{0x00, 0x01, 0xC1, aSection, 0x01, 0x00, 0x01, 0x00, 0x01, 0x01, 0x4E}, event});
}

Bytes VideoPes() {
    MpegSequenceHeader sequence;
    sequence.mWidth = 720;
    sequence.mHeight = 576;
    MpegSequenceExtension extension;
    PesBuilder pes;
    pes.mStreamID = 0xE0;
    pes.mfPTS = true;
    pes.mPTS = 90000;
    pes.mPayload =
        Concat({sequence.Build(), extension.Build(), MpegGopHeader(), MpegPictureHeader()});
    return pes.Build();
}

// A program with MPEG-2 video, after the given SI packets.
Bytes Recording(const std::function<void(TsBuilder&)>& aSI) {
    TsBuilder ts;
    // The SI packets go ahead of the PAT and PMT, so the parser meets them before it knows the
    // program.
    aSI(ts);
    ts.Pat({{1, kPmtPID}});
    ts.Pmt(kPmtPID, kVideoPID, {{0x02, kVideoPID, {}}});
    ts.Pes(kVideoPID, VideoPes(), true, 90000);
    ts.Padding(10);
    return ts.Get();
}

std::unique_ptr<qvMediaInfo> Parse(const Bytes& aBytes) {
    MPEGTSParser2 parser(nullptr);
    return ParseBytes(parser, aBytes);
}

}  // namespace

TEST(DVBText, CharacterTables) {
    // Literals are split after an escape such as \xC2 because a following "e" would be read as one
    // more hex digit. Texts with a zero byte need std::string with a length, since a plain literal
    // would end at the zero. A first byte below 0x20 selects the table: after 0x0B the byte 0xA4
    // is the euro sign, and after 0x11 each character takes two bytes.
    const std::pair<std::string, std::string> cases[] = {
        {"News at 10", "News at 10"},
        // ISO/IEC 6937: diacritic, then the letter; a pair Latin-1 lacks
        // keeps a combining mark.
        {"Caf\xC2"
         "e",
         "Caf\xC3\xA9"},
        {"M\xC8u"
         "nchen",
         "M\xC3\xBC"
         "nchen"},
        {"\xCF"
         "Cesk\xC2y",
         "C\xCC\x8C"
         "esk\xC3\xBD"},
        {"\xA3"
         "5 \xD3",
         "\xC2\xA3"
         "5 \xC2\xA9"},
        // Emphasis on and off are dropped; CR/LF is a line break.
        {"\x86Live\x87\x8Anow", "Live\nnow"},
        {std::string("\x10\x00\x01", 3) + "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        {"\x0B\xA4 5", "\xE2\x82\xAC 5"},
        {"\x05\xFD", "\xC4\xB1"},
        {"\x01\xB0\xD0", "\xD0\x90\xD0\xB0"},
        {std::string("\x11\x04\x10\x00\x41", 5),
         "\xD0\x90"
         "A"},
        {"\x15"
         "Caf\xC3\xA9",
         "Caf\xC3\xA9"},
        // Arabic (8859-6) is not decoded: its ASCII stays.
        {"\x02"
         "BBC \xC7",
         "BBC"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(Decode(c.first), c.second);
    }
    // Cut text never reads past its end: a diacritic last, a selector alone.
    EXPECT_EQ(Decode("ab\xC2"), "ab");
    // The three-byte selector lacks its last byte here, and in the next line only half of a
    // two-byte character follows 0x11. Both must give an empty text.
    EXPECT_EQ(Decode(std::string("\x10\x00", 2)), "");
    EXPECT_EQ(Decode(std::string("\x11\x00", 2)), "");
}

TEST(DVBServiceInformation, ServiceNameAndPresentEvent) {
    // The following event is written before the present one, so a parser that simply kept the
    // first event section would report "Next".
    auto info = Parse(Recording([](TsBuilder& aTs) {
        aTs.Section(0x11, 0x42,
                    SdtBody("Channel \xC2"
                            "e"));
        aTs.Section(0x12, 0x4E, EitBody(1, "Next", "Later"));  // the following event
        aTs.Section(0x12, 0x4E, EitBody(0, "Film", "A story"));
    }));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_ServiceName), "Channel \xC3\xA9");
    EXPECT_EQ(info->GetCString(kqvInfo_EventTitle), "Film");
    EXPECT_EQ(info->GetCString(kqvInfo_EventDescription), "A story");
    EXPECT_EQ(info->mTitle, "Film");
}

// The program tables and the video stay intact in each case, so a record must still come out; just
// the names are refused.
TEST(DVBServiceInformation, OtherTablesAndDamageGiveNothing) {
    struct Case {
        const char* mName;
        std::function<void(TsBuilder&)> mSI;
    } cases[] = {
        {"another stream's SDT and EIT",
         [](TsBuilder& aTs) {
             // 0x46 and 0x4F are the tables that describe other transport streams; 0x42 and 0x4E
             // describe the one that carries them.
             aTs.Section(0x11, 0x46, SdtBody("Other"));
             aTs.Section(0x12, 0x4F, EitBody(0, "Other", ""));
         }},
        {"lengths past the section",
         [](TsBuilder& aTs) {
             Bytes sdt = SdtBody("Name");
             // "Name" has four characters, so its length byte is the fifth from the end. A length
             // of 255 reaches far past the section.
             sdt[sdt.size() - 5] = 0xFF;  // service_name_length
             aTs.Section(0x11, 0x42, sdt);
             Bytes eit = EitBody(0, "Title", "Text");
             // Offset 21 is the 11-byte section header plus 10 within the event. The loop really
             // holds 16 bytes; 0x8F above the low byte 0x10 makes it claim 0xF10, or 3856.
             eit[11 + 10] = 0x8F;  // descriptors_loop_length
             aTs.Section(0x12, 0x4E, eit);
         }},
        {"a section longer than its table may be",
         [](TsBuilder& aTs) { aTs.Section(0x11, 0x42, SdtBody("Name"), 0, 1021); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(Recording(c.mSI));
        ASSERT_NE(info, nullptr);
        EXPECT_FALSE(info->Has(kqvInfo_ServiceName));
        EXPECT_FALSE(info->Has(kqvInfo_EventTitle));
        EXPECT_EQ(info->mTitle, "");
    }
}

TEST(DVBServiceInformation, EventSectionOverTwoPackets) {
    std::string text(200, 'x');
    Bytes body = EitBody(0, "Long", text);
    // Packed by hand because the section spans two packets: a zero pointer field, the table id,
    // then a length that includes the CRC. With 200 characters the body is 234 bytes, the length
    // field 238 and the whole 242, so 184 bytes go into the first packet and 58 into the second.
    // The four 0xEE bytes fill the CRC's place and are not computed.
    Bytes section = Cat({{0x00, 0x4E, static_cast<uint8_t>(0xB0 | (body.size() + 4) >> 8),
                          static_cast<uint8_t>(body.size() + 4)},
                         body,
                         {0xEE, 0xEE, 0xEE, 0xEE}});
    auto info = Parse(Recording([&](TsBuilder& aTs) {
        TsPacketForm first, second;
        first.mPID = second.mPID = 0x12;
        first.mfStart = true;
        first.mPayload.assign(section.begin(), section.begin() + 184);
        // Just the first packet sets the start flag; this one has no pointer field and goes
        // straight on with the section.
        second.mPayload.assign(section.begin() + 184, section.end());
        aTs.Packet(first).Packet(second);
    }));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_EventTitle), "Long");
    EXPECT_EQ(info->GetCString(kqvInfo_EventDescription), text);
}

TEST(DVBServiceInformation, FfmpegServiceName) {
    // ffprobe: service_name=Café TV.
    MPEGTSParser2 parser(nullptr);
    auto info = ParseBytes(parser, ReadDataFile("ts/dvb_service_name.ts"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_ServiceName), "Caf\xC3\xA9 TV");
    EXPECT_FALSE(info->Has(kqvInfo_EventTitle));
}

TEST(DVBServiceInformation, AtscChannelShortName) {
    // ATSC A/65 6.3.1: a TVCT with one channel named "WXYZ-HD" (UTF-16).
    Bytes channel = {0x00, 'W', 0x00, 'X', 0x00, 'Y', 0x00, 'Z', 0x00, '-', 0x00, 'H', 0x00, 'D'};
    // The 14 name bytes and these 18 make one 32-byte channel entry. 0xFC is six reserved bits
    // above a zero length.
    Bytes rest(18, 0);
    rest[16] = 0xFC;  // descriptors_length 0
    Bytes body = Cat({{0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x01}, channel, rest, {0xFC, 0x00}});
    auto info = Parse(Recording([&](TsBuilder& aTs) { aTs.Section(0x1FFB, 0xC8, body); }));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_ServiceName), "WXYZ-HD");
    // An SDT's name wins; the VCT only stands in for it.
    info = Parse(Recording([&](TsBuilder& aTs) {
        // The VCT is sent first, so the SDT's name has to win by rank and not by arriving earlier.
        aTs.Section(0x1FFB, 0xC8, body);
        aTs.Section(0x11, 0x42, SdtBody("DVB Name"));
    }));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_ServiceName), "DVB Name");
}
