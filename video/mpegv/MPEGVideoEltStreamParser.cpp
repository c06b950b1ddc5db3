/*
 * Reads the head of a video elementary stream as a state machine fed by the base class: each step
 * requests the bytes it needs and returns the state that will receive them. The path runs from the
 * sequence header code through the fixed header and its optional matrices to a search for the next
 * start code, which leads into an extension or ends the parse. Values go into the media info as
 * soon as they are decoded, and later steps correct them.
 */
#include "video/mpegv/MPEGVideoEltStreamParser.h"

#include "frame/qvInfoKeys.h"
#include "frame/qvNumeric.h"
#include "platform/log/qvLog.h"
#include "platform/util/qvBitString.h"

namespace {

constexpr uint32 kSequenceHeaderCode = 0x000001B3;
constexpr uint32 kStartCodePrefix = 0x00000100;
constexpr uint32 kSequenceHeaderSize = 8;
constexpr uint32 kMatrixSize = 64;
constexpr uint32 kExtensionSize = 6;
// The next start code must begin within this many bytes: at most four
// stuffing zeros before its 00 00 01 prefix.
constexpr uint32 kSeekRange = 8;
constexpr uint32 kSequenceExtensionID = 1;
constexpr uint32 kVariableBitRateValue = 0x3FFFF;
constexpr uint32 kBitRateUnit = 400;  // bit/s per unit of bit_rate_value

constexpr float kMPEGVideo_FrameRate[16] = {
    0, 24000.0f / 1001, 24, 25, 30000.0f / 1001, 30, 50, 60000.0f / 1001, 60, 0, 0, 0, 0, 0, 0, 0};
constexpr uint32 kAspect_SquareSamples = 1;
constexpr float kMPEGVideo_Ratio2[16] = {0, 1.0f, 4.0f / 3, 16.0f / 9, 2.21f, 0, 0, 0,
                                         0, 0,    0,        0,         0,     0, 0, 0};
constexpr uint32 kMPEGVideo_Chroma[4] = {kVideoChroma_UNKNOWN, kVideoChroma_4_2_0,
                                         kVideoChroma_4_2_2, kVideoChroma_4_4_4};

// The rates of the DLNA tables that are given as field rates when interlaced.
bool IsFieldRateDoubled(float aRate) {
    // Takes in 25, 29.97 and 30 but leaves 23.976, 24 and the rates from 50 up alone.
    return aRate > 24 && aRate <= 30;
}

// Start codes after which the sequence header's run of extensions is over
// (picture, user data, sequence error, sequence end, group of pictures).
constexpr uint8 sClosingCodes[] = {0x00, 0xB2, 0xB4, 0xB7, 0xB8};
constexpr uint8 kExtensionStartCode = 0xB5;

bool IsClosingCode(uint8 aCode) {
    for (uint8 code : sClosingCodes) {
        if (code == aCode) return true;
    }
    return false;
}

}  // namespace

MPEGVideoEltStreamParser::MPEGVideoEltStreamParser(qvElementaryStreamInfo* aInfo,
                                                   qvMediaInfo* aMediaInfo)
    : qvElementaryStreamParser("MPEG-Video", 1048576, aInfo, aMediaInfo) {}

// Resets the whole state machine; the start code register becomes all ones so that no leftover
// zeros can pass for the beginning of a prefix.
int MPEGVideoEltStreamParser::StartParsing(bool afFromError) {
    (void)afFromError;
    mMPEGStatus = MPEG_FIND_START;
    mMPEGStart = 0xFFFFFFFFu;
    mSeekRange = 0;
    mOriginalFrameRate = 0;
    mfExtension = false;
    RequestSync(kSequenceHeaderCode, 0xFFFFFFFFu, 4);
    return kStatus_Parsing;
}

// Hands the bytes to the handler of the current state and stores the state it returns. A handler
// must request its next bytes before it returns a state that goes on parsing.
int MPEGVideoEltStreamParser::ContinueParsing(const uint8* aBuffer, uint32 aSize) {
    // A null buffer counts as zero bytes, so the size checks and loops of the handlers keep them
    // from reading it.
    if (!aBuffer) aSize = 0;
    switch (mMPEGStatus) {
        case MPEG_FIND_START:
            mMPEGStatus = FindStart(aBuffer, aSize);
            break;
        case MPEG_PARSE_SEQ_HEADER:
            mMPEGStatus = ParseSeqHeader(aBuffer, aSize);
            break;
        case MPEG_PARSE_SEQ_HEADER_2:
            mMPEGStatus = ParseSeqHeader2(aBuffer, aSize);
            break;
        case MPEG_PARSE_SEQ_HEADER_3:
            mMPEGStatus = ParseSeqHeader3(aBuffer, aSize);
            break;
        case MPEG_CHECK_EXTENSION:
            mMPEGStatus = CheckExtension(aBuffer, aSize);
            break;
        case MPEG_PARSE_EXTENSION_START:
            mMPEGStatus = ParseExtension(aBuffer, aSize);
            break;
        case MPEG_DONE:
        case MPEG_FAILED:
            qvLog_Assert("Wrong MPEG Sub Stream parser state", __FILE__, __LINE__);
            return kStatus_Failed;
    }
    if (mMPEGStatus == MPEG_DONE) return kStatus_Finished;
    if (mMPEGStatus == MPEG_FAILED) return kStatus_Failed;
    return kStatus_Parsing;
}

// Each byte pushes out the oldest of four, so a start code is found however its bytes were split
// between calls.
void MPEGVideoEltStreamParser::Shift(const uint8* aBuffer, uint32 aSize) {
    for (uint32 i = 0; i < aSize; ++i) mMPEGStart = (mMPEGStart << 8) | aBuffer[i];
}

MPEGVideoEltStreamParser::MPEG_status_t MPEGVideoEltStreamParser::FindStart(const uint8* aBuffer,
                                                                            uint32 aSize) {
    // The base delivers the four bytes of a sequence header code.
    Shift(aBuffer, aSize);
    if (mMPEGStart != kSequenceHeaderCode) return MPEG_FAILED;
    RequestRead(kSequenceHeaderSize);
    return MPEG_PARSE_SEQ_HEADER;
}

// Decodes the eight bytes after the start code. The fields before the intra matrix flag take 62
// bits, so that flag is bit 63, and the last bit is either the non-intra flag or, with an intra
// matrix, that matrix's first bit. The intra flag must therefore be tested first.
MPEGVideoEltStreamParser::MPEG_status_t MPEGVideoEltStreamParser::ParseSeqHeader(
    const uint8* aBuffer, uint32 aSize) {
    QV_ASSERT(aSize == kSequenceHeaderSize);
    if (aSize < kSequenceHeaderSize) return MPEG_FAILED;
    qvBitString bits(aBuffer, aSize);
    uint32 width = bits.Get(12);
    uint32 height = bits.Get(12);
    uint32 aspect = bits.Get(4);
    uint32 rateCode = bits.Get(4);
    uint32 bitRate = bits.Get(18);
    bits.Skip(1 + 10 + 1);  // marker_bit, vbv_buffer_size_value, constrained_parameters_flag
    bool intraMatrix = bits.Get(1) != 0;
    qvMediaInfo* info = GetMediaInfo();
    if (info) {
        info->Set(kqvInfo_Width, width);
        info->Set(kqvInfo_Height, height);
        float ratio = kMPEGVideo_Ratio2[aspect];
        // Code 1 is square samples (ISO/IEC 13818-2 aspect_ratio_information
        // and ISO/IEC 11172-2 pel_aspect_ratio alike): the picture's own shape.
        if (aspect == kAspect_SquareSamples) ratio = 0;
        // Codes without a ratio of their own also fall back to the picture's shape: 1920 by 1080
        // gives 1.78. A height of zero leaves the ratio at 0 instead of dividing.
        if (ratio == 0 && height != 0) ratio = static_cast<float>(width) / height;
        info->Set(kqvInfo_VideoAspectRatio, ratio);
        mOriginalFrameRate = kMPEGVideo_FrameRate[rateCode];
        float rate = mOriginalFrameRate;
        // Provisional, since the header alone does not tell MPEG-1 from MPEG-2: a coded 25 is
        // written as 50, and Done puts 25 back when no extension follows.
        if (IsFieldRateDoubled(rate)) rate *= 2;
        info->Set(kqvInfo_VideoFrameRate, rate);
        info->Set(kqvInfo_VideoMaxBitRate,
                  bitRate == kVariableBitRateValue ? kqvBitRate_Variable : bitRate * kBitRateUnit);
        info->Set(kqvInfo_HasVideoTrack, 1);
        info->Set(kqvInfo_VideoChroma, static_cast<uint32>(kVideoChroma_4_2_0));
        info->Set(kqvInfo_VideoCodec, kVideoCodec_MPEG1);
    }
    if (intraMatrix) {
        RequestRead(kMatrixSize);
        return MPEG_PARSE_SEQ_HEADER_2;
    }
    if (aBuffer[kSequenceHeaderSize - 1] & 1) {  // load_non_intra_quantiser_matrix
        RequestRead(kMatrixSize);
        return MPEG_PARSE_SEQ_HEADER_3;
    }
    return LookForExtension();
}

MPEGVideoEltStreamParser::MPEG_status_t MPEGVideoEltStreamParser::ParseSeqHeader2(
    const uint8* aBuffer, uint32 aSize) {
    QV_ASSERT(aSize == kMatrixSize);
    if (aSize < kMatrixSize) return MPEG_FAILED;
    // The intra matrix is 64 bytes shifted by one bit: the last bit is
    // load_non_intra_quantiser_matrix.
    if (aBuffer[kMatrixSize - 1] & 1) {
        RequestRead(kMatrixSize);
        return MPEG_PARSE_SEQ_HEADER_3;
    }
    return LookForExtension();
}

// Steps over the non-intra matrix, which is byte-aligned because its load flag was the last bit of
// a byte on either path.
MPEGVideoEltStreamParser::MPEG_status_t MPEGVideoEltStreamParser::ParseSeqHeader3(
    const uint8* aBuffer, uint32 aSize) {
    (void)aBuffer;
    QV_ASSERT(aSize == kMatrixSize);
    return LookForExtension();
}

// Goes byte by byte because stuffing makes the position of the next start code unknown. The
// detector still holds 00 00 01 B3, as header and matrix bytes do not pass through it, and its B3
// cannot become part of a new prefix.
MPEGVideoEltStreamParser::MPEG_status_t MPEGVideoEltStreamParser::LookForExtension() {
    mSeekRange = kSeekRange;
    RequestRead(1);
    return MPEG_CHECK_EXTENSION;
}

// What the start code now in the detector means; MPEG_CHECK_EXTENSION when
// it holds none that matters here.
MPEGVideoEltStreamParser::MPEG_status_t MPEGVideoEltStreamParser::AfterStartCode() {
    // 0x000001B5 passes with code 0xB5, while 0x00000001 fails until one more byte brings the
    // code.
    if ((mMPEGStart & 0xFFFFFF00u) != kStartCodePrefix) return MPEG_CHECK_EXTENSION;
    uint8 code = static_cast<uint8>(mMPEGStart);
    if (code == kExtensionStartCode) {
        RequestRead(kExtensionSize);
        return MPEG_PARSE_EXTENSION_START;
    }
    if (IsClosingCode(code)) return Done();
    return MPEG_CHECK_EXTENSION;
}

MPEGVideoEltStreamParser::MPEG_status_t MPEGVideoEltStreamParser::Done() {
    // MPEG-1 has no interlace: its rate is the coded frame rate.
    if (!mfExtension && GetMediaInfo())
        GetMediaInfo()->Set(kqvInfo_VideoFrameRate, mOriginalFrameRate);
    return MPEG_DONE;
}

MPEGVideoEltStreamParser::MPEG_status_t MPEGVideoEltStreamParser::CheckExtension(
    const uint8* aBuffer, uint32 aSize) {
    QV_ASSERT(aSize == 1);
    Shift(aBuffer, aSize < 1 ? aSize : 1);
    // The count drops before the test, but failure is decided after it, so a start code completed
    // by the eighth byte still counts: four zeros, then 00 00 01 and the code.
    if (mSeekRange) --mSeekRange;
    MPEG_status_t next = AfterStartCode();
    if (next != MPEG_CHECK_EXTENSION) return next;
    if (mSeekRange == 0) return MPEG_FAILED;
    RequestRead(1);
    return MPEG_CHECK_EXTENSION;
}

// Any extension marks the stream as MPEG-2, but only a sequence extension is decoded further.
// Extensions may follow one another, each coming back here through AfterStartCode.
MPEGVideoEltStreamParser::MPEG_status_t MPEGVideoEltStreamParser::ParseExtension(
    const uint8* aBuffer, uint32 aSize) {
    QV_ASSERT(aSize == kExtensionSize);
    mfExtension = true;
    if (GetMediaInfo()) GetMediaInfo()->Set(kqvInfo_VideoCodec, kVideoCodec_MPEG2);
    if (aSize >= kExtensionSize) DecodeSequenceExtension(aBuffer, aSize);
    // An extension shorter than the bytes taken (a sequence display extension
    // without colour description is 5) leaves the next start code's first
    // bytes among them: they go through the detector too.
    Shift(aBuffer, aSize);
    // The new budget also covers what is left of a longer extension: a sequence display extension
    // with colour description has 8 bytes, so 2 remain after the 6 taken.
    mSeekRange = kSeekRange;
    // Must come before another byte is requested, since the six bytes may already end in a
    // complete start code that one more shift would destroy.
    MPEG_status_t next = AfterStartCode();
    if (next != MPEG_CHECK_EXTENSION) return next;
    RequestRead(1);
    return MPEG_CHECK_EXTENSION;
}

void MPEGVideoEltStreamParser::DecodeSequenceExtension(const uint8* aBuffer, uint32 aSize) {
    qvMediaInfo* info = GetMediaInfo();
    qvBitString bits(aBuffer, aSize);
    if (bits.Get(4) != kSequenceExtensionID || !info) return;
    bool escape = bits.Get(1) != 0;
    uint32 profile = bits.Get(3);
    uint32 level = bits.Get(4);
    bool progressive = bits.Get(1) != 0;
    uint32 chroma = bits.Get(2);
    uint32 widthExtension = bits.Get(2);
    uint32 heightExtension = bits.Get(2);
    uint32 bitRateExtension = bits.Get(12);
    bits.Skip(1 + 8 + 1);  // marker_bit, vbv_buffer_size_extension, low_delay
    uint32 rateN = bits.Get(2);
    uint32 rateD = bits.Get(5);

    // The extension holds bits 12 and 13 of the size: 7680 is coded as 3584 with an extension of
    // 1, and 3584 | 4096 restores it.
    if (widthExtension)
        info->Set(kqvInfo_Width, info->GetUInt32(kqvInfo_Width, 0) | widthExtension << 12);
    if (heightExtension)
        info->Set(kqvInfo_Height, info->GetUInt32(kqvInfo_Height, 0) | heightExtension << 12);
    if (!escape) {
        info->Set(kqvInfo_VideoProfile, profile);
        info->Set(kqvInfo_VideoLevel, level);
    }
    info->Set(kqvInfo_VideoChroma, kMPEGVideo_Chroma[chroma]);
    if (bitRateExtension) {
        uint32 maxRate = info->GetUInt32(kqvInfo_VideoMaxBitRate, 0);
        // The record holds bit/s, so the 18-bit field is recovered by dividing; the variable mark
        // is no such product and is mapped back by itself. A field of 50000 with an extension of 1
        // gives 312144 units, or 124857600 bit/s.
        uint32 base =
            maxRate == kqvBitRate_Variable ? kVariableBitRateValue : maxRate / kBitRateUnit;
        uint32 value = base | bitRateExtension << 18;
        // 30 bits of 400 bit/s units may pass 32 bits of bit/s: saturate.
        info->Set(kqvInfo_VideoMaxBitRate,
                  value == 0x3FFFFFFFu ? kqvBitRate_Variable
                                       : qvClampU32(static_cast<qvuint64>(value) * kBitRateUnit));
    }
    // Two zeros mean a factor of 1. An interlaced sequence then keeps the rate ParseSeqHeader
    // wrote, doubled where the tables ask for it.
    if (rateN == 0 && rateD == 0) {
        if (progressive) info->Set(kqvInfo_VideoFrameRate, mOriginalFrameRate);
        return;
    }
    // Both terms are stored less one, so rateN 0 and rateD 1 halve the rate. Scaling must precede
    // the doubling test because it can move the rate into the range: 50 becomes 25, which is
    // reported as 50 when not progressive.
    mOriginalFrameRate = mOriginalFrameRate * (rateN + 1) / (rateD + 1);
    if (!progressive && IsFieldRateDoubled(mOriginalFrameRate)) mOriginalFrameRate *= 2;
    info->Set(kqvInfo_VideoFrameRate, mOriginalFrameRate);
}
