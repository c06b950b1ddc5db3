/*
 * Decodes the frame header behind an AC-3 or E-AC-3 sync word and holds the tables for it.
 * ParseAC3PacketHeader picks the layout by bsid and leaves the work to ParseAC3 or ParseEAC3. Both
 * return the frame size in bytes, with 0 for a header they refuse, and fill the record when there
 * is one. The caller must supply kAC3FrameHeaderSize bytes, as the size is not passed along.
 */
#include "audio/ac3/AC3Header.h"

#include "frame/qvInfoKeys.h"
#include "platform/util/qvBitString.h"

// Indexed by fscod; the 0 marks code 3, which is no rate of its own.
const uint32 AC3_SamplingRate[4] = {48000, 44100, 32000, 0};
// In kbit/s, by frmsizecod / 2, since two neighbouring size codes share a rate.
const uint16 AC3_BitRate[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                192, 224, 256, 320, 384, 448, 512, 576, 640};
// Full-range channels by acmod. The LFE channel is not in here and is added from lfeon.
const uint16 AC3_Channels[8] = {2, 1, 2, 3, 3, 4, 4, 5};
const char* const AC3_ChannelPositions[8] = {"L R",
                                             "C",
                                             "L R",
                                             "L C R",
                                             "Front: L R,   Rear: C",
                                             "Front: L C R, Rear: C",
                                             "Front: L R,   Rear: L R",
                                             "Front: L C R, Rear: L R"};
const char* const AC3_Mode[8] = {"complete main (CM)",     "music and effects (ME)",
                                 "visually impaired (VI)", "hearing impaired (HI)",
                                 "dialogue (D)",           "commentary (C)",
                                 "emergency (E)",          "voice over (VO)"};
const char* const AC3_Surround[4] = {"", "(No surround)", "(Surround)", ""};

namespace {

// Bytes per sync frame by frmsizecod / 2 and fscod (A/52 table 5.18, the
// 44.1 kHz column for the even code of each pair); rows 19 to 25 are codes
// A/52 leaves undefined.
constexpr uint16 AC3_FrameSize[27][4] = {
    {128, 138, 192, 0},    {160, 174, 240, 0},    {192, 208, 288, 0},    {224, 242, 336, 0},
    {256, 278, 384, 0},    {320, 348, 480, 0},    {384, 416, 576, 0},    {448, 486, 672, 0},
    {512, 556, 768, 0},    {640, 696, 960, 0},    {768, 834, 1152, 0},   {896, 974, 1344, 0},
    {1024, 1114, 1536, 0}, {1280, 1392, 1920, 0}, {1536, 1670, 2304, 0}, {1792, 1950, 2688, 0},
    {2048, 2228, 3072, 0}, {2304, 2506, 3456, 0}, {2560, 2786, 3840, 0}, {0, 0, 0, 0},
    {0, 0, 0, 0},          {0, 0, 0, 0},          {0, 0, 0, 0},          {0, 0, 0, 0},
    {0, 0, 0, 0},          {0, 0, 0, 0},          {768, 0, 0, 0},
};

// E-AC-3 rates of fscod2, used when fscod is 3 (A/52 Annex E).
constexpr uint32 sEAC3ReducedRate[4] = {24000, 22050, 16000, 0};

// The values 9 and 10 lie between the two ranges and are refused.
constexpr uint32 kBitStreamIdAC3Last = 8;  // bsid below 9: AC-3
constexpr uint32 kBitStreamIdEAC3First = 11;
constexpr uint32 kBitStreamIdEAC3Last = 16;

void WriteCommon(qvMediaInfo* anInfo, const char* aCodec) {
    anInfo->Set(kqvInfo_AudioCodec, aCodec);
    anInfo->Set(kqvInfo_MimeType, kAC3MimeType);
}

uint16 ParseAC3(const uint8* aHeader, qvMediaInfo* anInfo) {
    qvBitString bits(aHeader, kAC3FrameHeaderSize);
    bits.Skip(16);  // crc1
    uint32 fscod = bits.Get(2);
    uint32 frmsizecod = bits.Get(6);
    bits.Skip(5 + 3);  // bsid, bsmod
    uint32 acmod = bits.Get(3);
    // The mix levels are present just for some modes and sit ahead of lfeon. The centre level
    // needs a centre beside other front channels, so acmod 3, 5 or 7. For acmod 7 both levels are
    // skipped, 4 bits, and a set lfeon makes 5 + 1 = 6 channels.
    if ((acmod & 1) && acmod != 1) bits.Skip(2);  // cmixlev
    if (acmod & 4) bits.Skip(2);                  // surmixlev
    if (acmod == 2) bits.Skip(2);                 // dsurmod
    uint32 lfeon = bits.Get(1);
    uint16 size = GetFrameSize(frmsizecod, fscod);
    // A reserved fscod of 3 has size 0 in each table row, so it leaves here and no rate of 0 is
    // recorded.
    if (size == 0 || !anInfo) return size;
    anInfo->Set(kqvInfo_AudioTrackCount, 1u);
    anInfo->Set(kqvInfo_AudioSamplingRate, AC3_SamplingRate[fscod]);
    // 38 is twice the 19 table entries. Codes 52 and 53 can have a frame size but lie beyond the
    // rates, so the key is left unset.
    if (frmsizecod < 38) anInfo->Set(kqvInfo_AudioBitRate, AC3_BitRate[frmsizecod / 2] * 1000u);
    anInfo->Set(kqvInfo_AudioChannelCount, AC3_Channels[acmod] + lfeon);
    WriteCommon(anInfo, "AC3");
    return size;
}

// The E-AC-3 syncinfo and start of bsi (A/52 Annex E): strmtyp, substreamid,
// frmsiz, fscod, fscod2 or numblkscod, acmod, lfeon, bsid.
uint16 ParseEAC3(const uint8* aHeader, qvMediaInfo* anInfo) {
    qvBitString bits(aHeader, kAC3FrameHeaderSize);
    bits.Skip(2 + 3);  // strmtyp, substreamid
    uint32 frmsiz = bits.Get(11);
    uint32 fscod = bits.Get(2);
    uint32 fscod2 = bits.Get(2);
    uint32 acmod = bits.Get(3);
    uint32 lfeon = bits.Get(1);
    // When fscod is 3 the next two bits select a reduced rate; otherwise they hold the block count
    // and are not used.
    uint32 rate = fscod == 3 ? sEAC3ReducedRate[fscod2] : AC3_SamplingRate[fscod];
    if (rate == 0) return 0;
    // frmsiz counts 16-bit words less one: 767 gives 1536 bytes, and the largest value, 2047,
    // gives 4096.
    uint16 size = static_cast<uint16>((frmsiz + 1) * 2);
    if (!anInfo) return size;
    anInfo->Set(kqvInfo_AudioBitRate, kqvBitRate_Variable);
    anInfo->Set(kqvInfo_AudioSamplingRate, rate);
    anInfo->Set(kqvInfo_AudioChannelCount, AC3_Channels[acmod] + lfeon);
    WriteCommon(anInfo, "AC3+");
    return size;
}

}  // namespace

uint16 GetFrameSize(uint32 aFrameSizeCode, uint32 aSampleRateCode) {
    if (aFrameSizeCode / 2 >= 27 || aSampleRateCode >= 4) return 0;
    uint16 size = AC3_FrameSize[aFrameSizeCode / 2][aSampleRateCode];
    // At 44.1 kHz the odd code of a pair is one 16-bit word longer: code 0 gives 138 bytes, code 1
    // gives 140. An undefined row must stay 0, hence the first test.
    if (size != 0 && aSampleRateCode == 1 && (aFrameSizeCode & 1)) size += 2;
    return size;
}

uint16 ParseAC3PacketHeader(const uint8* aHeader, qvMediaInfo* anInfo) {
    if (!aHeader) return 0;
    // In both layouts bsid follows 24 bits of other fields, so it can be read before the layout is
    // known.
    uint32 bsid = aHeader[3] >> 3;
    if (bsid <= kBitStreamIdAC3Last) return ParseAC3(aHeader, anInfo);
    if (bsid >= kBitStreamIdEAC3First && bsid <= kBitStreamIdEAC3Last)
        return ParseEAC3(aHeader, anInfo);
    return 0;
}
