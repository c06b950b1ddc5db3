/*
 * Checks which DLNA profile the MP4 parser assigns to a finished record, without parsing a file.
 * Tables of cases describe codecs, rates and picture sizes; helpers turn a description into a
 * qvMediaInfo, and Check runs AdjustDLNAInfo on it at the given specs level and compares the DLNA
 * key. Common File Format records are built separately because they need several audio tracks. The
 * last test checks the list of supported profiles that the parser announces, including its length
 * and parts of its order.
 */
#include <gtest/gtest.h>

#include <string>

#include "containers/mp4/MP4Parser.h"
#include "frame/qvInfoKeys.h"

namespace {

// One audio track of a test record. A null codec or a zero channel count, rate or bit rate means
// that SetAudio leaves that key out, so a case can describe a track with missing facts.
struct Stream {
    const char* mCodec;
    uint32_t mChannels;
    uint32_t mRate;
    uint32_t mBitRate;
    // Defaults to 0 so that most cases can stop after the bit rate; the DTS-HD cases set it, since
    // there the sub-codec takes part in the choice.
    uint32_t mSubCodec = 0;
};

// A record with one audio track and at most one video track. The members after the audio have
// defaults, so an audio case ends there; zero again means that the key is not written.
struct Record {
    const char* mMime;
    Stream mAudio;
    // Empty rather than null, because MakeRecord looks at the first character without a null test.
    const char* mVideoCodec = "";
    uint32_t mProfile = 0, mLevel = 0, mWidth = 0, mHeight = 0, mVideoBitRate = 0;
    float mFrameRate = 0;
};

// Writes the keys of one track. Track numbers start at 1 and go through qvInfoAudioID, which gives
// the key belonging to that track, so the helper serves both the single-track records and the CFF
// ones.
void SetAudio(qvMediaInfo& anInfo, uint32_t aTrack, const Stream& aStream) {
    if (aStream.mCodec) anInfo.Set(qvInfoAudioID(aTrack, kqvInfo_AudioCodec), aStream.mCodec);
    if (aStream.mChannels)
        anInfo.Set(qvInfoAudioID(aTrack, kqvInfo_AudioChannelCount), aStream.mChannels);
    if (aStream.mRate) anInfo.Set(qvInfoAudioID(aTrack, kqvInfo_AudioSamplingRate), aStream.mRate);
    if (aStream.mBitRate) anInfo.Set(qvInfoAudioID(aTrack, kqvInfo_AudioBitRate), aStream.mBitRate);
    // Written even when it is 0, unlike the values above, so the key is present for each track
    // that passes through here.
    anInfo.Set(qvInfoAudioID(aTrack, kqvInfo_AudioSubCodec), aStream.mSubCodec);
}

// Builds the record that a parse would have left behind. Absent values stay absent instead of
// being stored as 0, because the profile rules have to cope with missing keys, as in the DTS cases
// without an AVC track.
qvMediaInfo MakeRecord(const Record& aRecord) {
    qvMediaInfo info;
    info.Set(kqvInfo_MimeType, aRecord.mMime);
    SetAudio(info, 1, aRecord.mAudio);
    // Without a codec name the track count is left out too, while channels, rate and bit rate may
    // still be present. The "no codec" case relies on this mix.
    if (aRecord.mAudio.mCodec) info.Set(kqvInfo_AudioTrackCount, 1u);
    if (*aRecord.mVideoCodec) info.Set(kqvInfo_VideoCodec, aRecord.mVideoCodec);
    if (aRecord.mProfile) info.Set(kqvInfo_VideoProfile, aRecord.mProfile);
    if (aRecord.mLevel) info.Set(kqvInfo_VideoLevel, aRecord.mLevel);
    if (aRecord.mWidth) info.Set(kqvInfo_Width, aRecord.mWidth);
    if (aRecord.mHeight) info.Set(kqvInfo_Height, aRecord.mHeight);
    if (aRecord.mVideoBitRate) info.Set(kqvInfo_VideoBitRate, aRecord.mVideoBitRate);
    // AVC tracks carry a whole frame rate written as int.
    if (aRecord.mFrameRate) info.Set(kqvInfo_VideoFrameRate, static_cast<int>(aRecord.mFrameRate));
    return info;
}

// One row of a table: the specs level chooses which profile rules are open, and the same record
// may give another answer at another level. For example, Main profile SD at 30 fps has no profile
// at level 0 but AVC_MP4_MP_SD at level 1.
struct Case {
    const char* mName;
    uint32_t mSpecsLevel;
    Record mRecord;
    const char* mProfile;  // NULL: none
};

// Runs one case on a record that the caller has already built; mRecord is not read here, which
// lets the CFF test pass its own records. The record is changed in place.
void Check(const Case& aCase, qvMediaInfo& anInfo) {
    SCOPED_TRACE(aCase.mName);
    qvPropertyList properties;
    // The level has to be in the property list before the parser is constructed from it.
    properties.SetUInt32(kProperty_Parser_SpecsLevel, aCase.mSpecsLevel);
    MP4Parser parser(&properties);
    bool written = parser.AdjustDLNAInfo(&anInfo);
    // The return value and the key must agree: true goes with a DLNA.ORG_PN value, false with a
    // key that reads as an empty string. Checking both catches a profile written but not reported.
    EXPECT_EQ(written, aCase.mProfile != nullptr);
    EXPECT_EQ(anInfo.GetCString(kqvInfo_DLNA),
              aCase.mProfile ? std::string("DLNA.ORG_PN=") + aCase.mProfile : std::string());
}

void CheckAll(const Case* aCases, size_t aCount) {
    for (size_t i = 0; i < aCount; ++i) {
        // A fresh record for each case, since AdjustDLNAInfo writes into it and results must not
        // carry over to the next row.
        qvMediaInfo info = MakeRecord(aCases[i].mRecord);
        Check(aCases[i], info);
    }
}

// Covers files with audio alone. The rate is compared in whole kbit/s: 320999 still counts as 320
// and gets AAC_ISO_320, 500000 gets AAC_ISO, and 600000 is too much for stereo but allowed with 6
// channels. For HE-AAC stereo, 48000 gives the L2 profile and 64000 the L3 one.
TEST(MP4DLNAProfile, Audio) {
    const Case cases[] = {
        {"AAC-LC stereo 128k", 0, {"audio/mp4", {"AAC_LC", 2, 44100, 128000}}, "AAC_ISO_320"},
        {"AAC-LC at 320k", 0, {"audio/mp4", {"AAC_LC", 2, 44100, 320999}}, "AAC_ISO_320"},
        {"AAC-LC at 500k", 0, {"audio/mp4", {"AAC_LC", 2, 44100, 500000}}, "AAC_ISO"},
        {"AAC-LC at 600k", 0, {"audio/mp4", {"AAC_LC", 2, 44100, 600000}}, nullptr},
        {"AAC-LC 6 channels", 0, {"audio/mp4", {"AAC_LC", 6, 44100, 600000}}, "AAC_ISO"},
        {"AAC-LC at 96 kHz", 0, {"audio/mp4", {"AAC_LC", 2, 96000, 128000}}, "AAC_ISO"},
        {"3GPP audio", 0, {"audio/3gpp", {"AAC_LC", 1, 8000, 12000}}, "AAC_ISO_320"},
        // Only AAC-like codecs take the AAC profiles; an unknown one takes none.
        {"unknown codec, no rate", 0, {"audio/mp4", {"UNKNOWN", 2, 44100, 0}}, nullptr},
        // The variable-rate mark is no rate at all, not 4294967 kbit/s.
        {"AAC-LC at a variable rate",
         0,
         {"audio/mp4", {"AAC_LC", 2, 44100, 0xFFFFFFFFu}},
         "AAC_ISO"},
        {"HE-AAC at 48k", 0, {"audio/mp4", {"HE_AAC", 2, 48000, 48000}}, "HEAAC_L2_ISO"},
        {"HE-AAC at 64k", 0, {"audio/mp4", {"HE_AAC", 2, 48000, 64000}}, "HEAAC_L3_ADTS"},
        {"HE-AAC 6 channels", 0, {"audio/mp4", {"HE_AAC", 6, 48000, 48000}}, "HEAAC_MULT5_ISO"},
        {"HE-AAC v2", 0, {"audio/mp4", {"HE_AAC_V2", 2, 48000, 32000}}, "HEAAC_L2_ISO"},
    };
    CheckAll(cases, sizeof cases / sizeof cases[0]);
    // CheckAll keeps its records to itself, so the first case is built again to look at another
    // key that the call sets.
    qvMediaInfo info = MakeRecord(cases[0].mRecord);
    Check(cases[0], info);
    // Assigning an audio profile also marks the record as an audio item. The CFF test below
    // expects the opposite for its profiles.
    EXPECT_EQ(info.GetCString(kqvInfo_ClassName), kqvClassName_AudioItem);
}

// Audio that is not AAC gets no AAC profile; AMR-NB alone in a 3GPP file is
// AMR_3GPP.
TEST(MP4DLNAProfile, NonAacAudio) {
    // The same SAMR track is accepted as audio/3gpp and refused as audio/mp4, so the MIME type
    // decides, and a missing bit rate does no harm. AAC_LTP counts as AAC here and follows the
    // same rate rule as AAC_LC.
    const Case cases[] = {
        {"ALAC in M4A", 0, {"audio/mp4", {"ALAC", 2, 44100, 0}}, nullptr},
        {"PCM in MOV", 0, {"audio/mp4", {"PCM", 2, 48000, 1536000}}, nullptr},
        {"MP3 in MP4", 0, {"audio/mp4", {"MP3", 2, 44100, 128000}}, nullptr},
        {"AC-3 in MP4", 0, {"audio/mp4", {"AC3", 6, 48000, 384000}}, nullptr},
        {"no codec", 0, {"audio/mp4", {nullptr, 2, 44100, 128000}}, nullptr},
        {"AMR-NB in 3GPP", 0, {"audio/3gpp", {"SAMR", 1, 8000, 12200}}, "AMR_3GPP"},
        {"AMR-NB in 3GPP, no rate", 0, {"audio/3gpp", {"SAMR", 1, 8000, 0}}, "AMR_3GPP"},
        {"AMR-NB in MP4", 0, {"audio/mp4", {"SAMR", 1, 8000, 12200}}, nullptr},
        {"AAC-LC in 3GPP", 0, {"audio/3gpp", {"AAC_LC", 1, 16000, 24000}}, "AAC_ISO_320"},
        {"AAC LTP", 0, {"audio/mp4", {"AAC_LTP", 2, 44100, 128000}}, "AAC_ISO_320"},
    };
    CheckAll(cases, sizeof cases / sizeof cases[0]);
}

// The usual sound track for the video cases, so that a row differs from its neighbours by its
// video values alone.
const Stream kLc = {"AAC_LC", 2, 48000, 128000};

// Makes an AVC record in video/mp4. The rate is given in kbit/s and multiplied by 1000, so 20001
// becomes 20001000 bit/s, just above a limit of 20000k. Leaving out the last argument gives AAC-LC
// stereo.
Record Avc(uint32_t aProfile, uint32_t aLevel, uint32_t aWidth, uint32_t aHeight, uint32_t aKbps,
           float aFps, Stream anAudio = kLc) {
    return {"video/mp4", anAudio, "AVC1", aProfile, aLevel, aWidth, aHeight, aKbps * 1000, aFps};
}

// At level 0 the bit rate picks the CIF row: 385k and 500k give CIF30, while 769k and 300k end at
// CIF15, which also takes a 720p picture. Level 1 puts HP_HD and MP_SD before that fallback, but
// level 2 does not. A missing audio codec passes as AAC here, although a file with audio alone and
// no codec gets no profile.
TEST(MP4DLNAProfile, AvcBaseline) {
    const Case cases[] = {
        {"CIF at 500k", 0, Avc(66, 30, 352, 288, 500, 30), "AVC_MP4_BL_CIF30_AAC_940"},
        {"CIF at 385k", 0, Avc(66, 30, 352, 288, 385, 30), "AVC_MP4_BL_CIF30_AAC_940"},
        {"CIF at 769k", 0, Avc(66, 30, 352, 288, 769, 30), "AVC_MP4_BL_CIF15_AAC_520"},
        {"CIF at 300k", 0, Avc(66, 30, 352, 288, 300, 15), "AVC_MP4_BL_CIF15_AAC_520"},
        {"720p at level 0", 0, Avc(66, 40, 1280, 720, 2000, 30), "AVC_MP4_BL_CIF15_AAC_520"},
        {"720p level 40 at CVP2", 1, Avc(66, 40, 1280, 720, 2000, 30), "AVC_MP4_HP_HD"},
        {"SD level 30 at CVP2", 1, Avc(66, 30, 720, 576, 2000, 30), "AVC_MP4_MP_SD"},
        {"720p level 31 at CVP2", 1, Avc(66, 31, 1280, 720, 2000, 30), "AVC_MP4_BL_CIF15_AAC_520"},
        {"720p level 40 at level 2", 2, Avc(66, 40, 1280, 720, 2000, 30),
         "AVC_MP4_BL_CIF15_AAC_520"},
        {"no audio codec is AAC-like", 0, Avc(66, 30, 352, 288, 500, 30, {nullptr, 0, 0, 0}),
         "AVC_MP4_BL_CIF30_AAC_940"},
    };
    CheckAll(cases, sizeof cases / sizeof cases[0]);
}

// The rules are tried in order, so several rows check which one comes first. SD at 25 fps with
// AAC-LC is AVC_MP4_EU at level 0, but at level 2 the SD rule for the audio codec wins. With AAC
// in 8 channels that rule finds no row and the search goes on to AVC_MP4_EU.
TEST(MP4DLNAProfile, AvcMain) {
    // Bit rate limits depend on the level at 25 or 50 fps: 20001k at level 31 and 10001k at level
    // 30 both leave AVC_MP4_EU for AVC_MP4_HP_HD. The channel count selects the suffix, so AAC_LTP
    // gives no suffix for 2 channels, MULT5 for 5 and MULT7 for 7.
    const Case cases[] = {
        {"SD 25 fps", 0, Avc(77, 30, 720, 576, 4000, 25), "AVC_MP4_EU"},
        {"SD 30 fps at level 0", 0, Avc(77, 30, 720, 576, 4000, 30), nullptr},
        {"SD 30 fps at CVP2", 1, Avc(77, 30, 720, 576, 4000, 30), "AVC_MP4_MP_SD"},
        {"HD level 40 at CVP2", 1, Avc(77, 40, 1920, 1080, 4000, 30), "AVC_MP4_HP_HD"},
        {"HD level 41 at CVP2", 1, Avc(77, 41, 1920, 1080, 4000, 30), nullptr},
        {"25 fps level 31 above 20000k", 0, Avc(77, 31, 1280, 720, 20001, 25), "AVC_MP4_HP_HD"},
        {"25 fps level 30 above 10000k", 0, Avc(77, 30, 720, 576, 10001, 50), "AVC_MP4_HP_HD"},
        {"25 fps level 41", 0, Avc(77, 41, 1920, 1080, 4000, 25), nullptr},
        {"720p 30 fps level 31", 2, Avc(77, 31, 1280, 720, 14000, 30), "AVC_MP4_MP_HD_720p_AAC"},
        {"1080 60 fps level 40", 2, Avc(77, 40, 1920, 1080, 20000, 60), "AVC_MP4_MP_HD_1080i_AAC"},
        {"1080 above 20000k", 2, Avc(77, 40, 1920, 1080, 20001, 30), nullptr},
        {"SD AAC-LC before the 25 fps rule", 2, Avc(77, 30, 720, 576, 4000, 25),
         "AVC_MP4_MP_SD_AAC_LC"},
        {"SD AAC 6 channels", 3, Avc(77, 30, 720, 576, 4000, 24, {"AAC", 6, 48000, 384000}),
         "AVC_MP4_MP_SD_AAC_MULT5"},
        {"SD AAC 8 channels goes on", 2, Avc(77, 30, 720, 576, 4000, 25, {"AAC", 8, 48000, 384000}),
         "AVC_MP4_EU"},
        {"SD AAC-LTP stereo", 2, Avc(77, 30, 720, 576, 4000, 24, {"AAC_LTP", 2, 48000, 128000}),
         "AVC_MP4_MP_SD_AAC_LTP"},
        {"SD AAC-LTP 5 channels", 2, Avc(77, 30, 720, 576, 4000, 24, {"AAC_LTP", 5, 48000, 128000}),
         "AVC_MP4_MP_SD_AAC_LTP_MULT5"},
        {"SD AAC-LTP 7 channels", 2, Avc(77, 30, 720, 576, 4000, 24, {"AAC_LTP", 7, 48000, 128000}),
         "AVC_MP4_MP_SD_AAC_LTP_MULT7"},
        {"SD HE-AAC v2", 2, Avc(77, 30, 720, 576, 4000, 24, {"HE_AAC_V2", 2, 48000, 32000}),
         "AVC_MP4_MP_SD_HEAAC_L2"},
        {"SD without an AAC name", 2, Avc(77, 30, 720, 576, 4000, 24, {"", 0, 0, 0}), nullptr},
    };
    CheckAll(cases, sizeof cases / sizeof cases[0]);
}

// For High profile, 25 and 50 fps lead to AVC_MP4_EU until the rate is too high for the level:
// 15000k passes at level 40 but 25000k does not, and 12501k is already too much at level 31. At 30
// fps level 0 has no answer, level 1 gives AVC_MP4_HP_HD, and levels 2 and 3 add a suffix taken
// from the audio codec and its channels.
TEST(MP4DLNAProfile, AvcHigh) {
    const Case cases[] = {
        {"level 40 25 fps above 20000k", 0, Avc(100, 40, 1920, 1080, 25000, 25), "AVC_MP4_HP_HD"},
        {"level 40 25 fps", 0, Avc(100, 40, 1920, 1080, 15000, 25), "AVC_MP4_EU"},
        {"level 31 50 fps above 12500k", 0, Avc(100, 31, 1280, 720, 12501, 50), "AVC_MP4_HP_HD"},
        {"level 30 25 fps", 0, Avc(100, 30, 720, 576, 12500, 25), "AVC_MP4_EU"},
        {"level 40 30 fps at level 0", 0, Avc(100, 40, 1920, 1080, 15000, 30), nullptr},
        {"30 fps at CVP2", 1, Avc(100, 41, 1920, 1080, 40000, 30), "AVC_MP4_HP_HD"},
        {"AAC-LC at level 2", 2, Avc(100, 40, 1920, 1080, 15000, 30), "AVC_MP4_HP_HD_AAC"},
        {"AAC-LTP", 2, Avc(100, 40, 1920, 1080, 15000, 30, {"AAC_LTP", 2, 48000, 128000}),
         "AVC_MP4_HP_HD_AAC_LTP"},
        {"HE-AAC 6 channels", 2, Avc(100, 40, 1920, 1080, 15000, 30, {"HE_AAC", 6, 48000, 128000}),
         "AVC_MP4_HP_HD_HEAAC_MULT7"},
        {"HE-AAC stereo", 3, Avc(100, 40, 1920, 1080, 15000, 30, {"HE_AAC", 2, 48000, 64000}),
         "AVC_MP4_HP_HD_HEAAC_L2"},
        {"level 41 at level 2", 2, Avc(100, 41, 1920, 1080, 15000, 30), nullptr},
        {"profile above High", 2, Avc(110, 40, 1920, 1080, 15000, 25), nullptr},
    };
    CheckAll(cases, sizeof cases / sizeof cases[0]);
}

// Covers other video codecs and AVC with sound other than AAC. DTS profiles depend on the AVC
// profile, level and picture size, so a record that lacks these keys must be refused rather than
// have its zeros pass an upper limit. The last row shows that a MIME type from another container
// gets nothing, even with values that qualify in MP4.
TEST(MP4DLNAProfile, OtherVideo) {
    const Stream dts = {"DTS", 6, 48000, 1536000};
    // The fifth value is the sub-codec; the CFF test shows that another sub-codec can change the
    // answer.
    const Stream dtshd = {"DTSHD", 8, 48000, 1536000, 1};
    const Case cases[] = {
        {"H.263 with AAC", 0, {"video/3gpp", kLc, "H263"}, "MPEG4_H263_MP4_P0_L10_AAC"},
        {"S263 with AAC", 0, {"video/3gpp", kLc, "S263"}, "MPEG4_H263_MP4_P0_L10_AAC"},
        {"MPEG-4 visual at level 0", 0, {"video/mp4", kLc, "MPEG-4 VISUAL"}, nullptr},
        {"MPEG-4 visual at level 2",
         2,
         {"video/mp4", kLc, "MPEG-4 VISUAL"},
         "AVC_MP4_MP_SD_AAC_LC"},
        {"AMR", 0, {"video/3gpp", {"SAMR", 1, 8000, 12200}, "H263"}, "MPEG4_P2_MP4_SP_L2_AMR"},
        {"AC-3", 0, Avc(100, 40, 1920, 1080, 15000, 25, {"AC3", 6, 48000, 448000}), nullptr},
        {"DTS-HD High 1080 level 40", 0, Avc(100, 40, 1920, 1080, 15000, 25, dtshd),
         "AVC_MP4_HP_HD_DTSHD"},
        {"DTS-HD level 41", 0, Avc(100, 41, 1920, 1080, 15000, 25, dtshd), nullptr},
        {"DTS Baseline QVGA", 0, Avc(66, 20, 416, 240, 500, 25, dts), "AVC_MP4_BL_DTS"},
        {"DTS Main 864x480", 0, Avc(77, 30, 864, 480, 4000, 25, dts), "AVC_MP4_MP_SD_DTS"},
        {"DTS Main 720x576", 0, Avc(77, 30, 720, 576, 4000, 25, dts), "AVC_MP4_MP_SD_DTS"},
        {"DTS High SD", 0, Avc(100, 30, 720, 576, 4000, 25, dts), "AVC_MP4_HP_HD_DTS"},
        // Without an AVC track the absent profile and level must not qualify.
        {"DTS with H.263", 0, {"video/mp4", dts, "H263", 0, 0, 320, 240}, nullptr},
        {"DTS-HD with MPEG-4 visual",
         0,
         {"video/mp4", dtshd, "MPEG-4 VISUAL", 0, 0, 640, 480},
         nullptr},
        {"DTS without video codec", 0, {"video/mp4", dts, "", 0, 0, 0, 0}, nullptr},
        {"other MIME type",
         0,
         {"video/x-matroska", kLc, "AVC1", 66, 30, 352, 288, 500000, 30},
         nullptr},
    };
    CheckAll(cases, sizeof cases / sizeof cases[0]);
}

// A CFF record: AVC video and the given audio tracks.
qvMediaInfo CffRecord(const char* aMime, uint32_t aProfile, uint32_t aLevel, uint32_t aVideoBitRate,
                      std::initializer_list<Stream> aTracks) {
    // Unlike MakeRecord, this writes the profile, level and rate without testing for zero, and
    // takes a list of tracks because the CFF rules look at the tracks together.
    qvMediaInfo info;
    info.Set(kqvInfo_MimeType, aMime);
    info.Set(kqvInfo_VideoCodec, "AVC1");
    info.Set(kqvInfo_VideoProfile, aProfile);
    info.Set(kqvInfo_VideoLevel, aLevel);
    info.Set(kqvInfo_VideoBitRate, aVideoBitRate);
    uint32_t track = 0;
    // The increment comes before the call, so the first track gets number 1 and the variable ends
    // as the number of tracks.
    for (const Stream& stream : aTracks) SetAudio(info, ++track, stream);
    info.Set(kqvInfo_AudioTrackCount, track);
    return info;
}

// Covers the Common File Format rules, which accept or refuse a record as a whole. A stereo AAC-LC
// track must be present, in whatever position, and one further track that fits no row, for
// instance at 44.1 kHz or without channels, is enough to refuse the file. The rules open at level
// 2.
TEST(MP4DLNAProfile, CommonFileFormat) {
    // The word after the MIME type selects the HD or the SD table. A record without that word gets
    // no profile.
    const char* hd = "video/vnd.dece.mp4 hdv1 1";
    const char* sd = "video/vnd.dece.mp4 sdv1 0";
    const Stream lc = {"AAC_LC", 2, 48000, 128000};
    const Stream lc51 = {"AAC_LC", 6, 48000, 640000};
    const Stream ac3 = {"AC3", 6, 48000, 448000};
    struct CffCase {
        const char* mName;
        uint32_t mSpecsLevel;
        // Held by value and not const, because Check lets the parser write into it.
        qvMediaInfo mInfo;
        const char* mProfile;
    };
    // Audio rates are counted in units of 1024 bit/s with the rest cut off: 197631 / 1024 gives
    // 192 and passes, 197632 / 1024 gives 193 and fails. The video limits are exact, so 10000000
    // passes in SD and 10000001 does not.
    CffCase cases[] = {
        {"HD AAC-LC stereo", 2, CffRecord(hd, 100, 40, 20000000, {lc}), "AVC_CFF_HD"},
        {"HD AC-3 only: no mandatory row", 2, CffRecord(hd, 100, 40, 20000000, {ac3}), nullptr},
        {"HD stereo and 5.1 AAC-LC", 3, CffRecord(hd, 100, 40, 20000000, {lc, lc51}), "AVC_CFF_HD"},
        {"HD AC-3 then AAC-LC", 2, CffRecord(hd, 100, 40, 20000000, {ac3, lc}), "AVC_CFF_HD"},
        {"HD at level 1", 1, CffRecord(hd, 100, 40, 20000000, {lc}), nullptr},
        {"HD video above 25 Mbit/s", 2, CffRecord(hd, 100, 40, 25000001, {lc}), nullptr},
        {"HD with Main profile", 2, CffRecord(hd, 77, 40, 20000000, {lc}), nullptr},
        {"no profile word", 2, CffRecord("video/vnd.dece.mp4", 100, 40, 20000000, {lc}), nullptr},
        {"SD AAC-LC", 2, CffRecord(sd, 66, 30, 10000000, {lc}), "AVC_CFF_SD"},
        {"SD video above 10 Mbit/s", 2, CffRecord(sd, 66, 30, 10000001, {lc}), nullptr},
        {"rate of 192 units of 1024 bit/s", 2,
         CffRecord(sd, 66, 30, 1000000, {{"AAC_LC", 2, 48000, 197631}}), "AVC_CFF_SD"},
        {"rate of 193 units", 2, CffRecord(sd, 66, 30, 1000000, {{"AAC_LC", 2, 48000, 197632}}),
         nullptr},
        // A variable rate is no rate: it passes the limit instead of reading as 4194303 units.
        {"variable rate", 2, CffRecord(sd, 66, 30, 1000000, {{"AAC_LC", 2, 48000, 0xFFFFFFFFu}}),
         "AVC_CFF_SD"},
        {"44.1 kHz track", 2, CffRecord(sd, 66, 30, 1000000, {{"AAC_LC", 2, 44100, 128000}}),
         nullptr},
        {"track without channels", 2,
         CffRecord(sd, 66, 30, 1000000, {lc, {"AAC_LC", 0, 48000, 128000}}), nullptr},
        {"DTS at 96 kHz in HD", 2,
         CffRecord(hd, 100, 40, 1000000, {lc, {"DTS", 6, 96000, 1536000}}), "AVC_CFF_HD"},
        {"DTS at 96 kHz in SD", 2, CffRecord(sd, 66, 30, 1000000, {lc, {"DTS", 6, 96000, 1536000}}),
         nullptr},
        {"DTS-HD master audio in HD", 2,
         CffRecord(hd, 100, 40, 1000000, {lc, {"DTSHD", 8, 96000, 20000000, 2}}), "AVC_CFF_HD"},
        {"DTS-HD sub-codec must match", 2,
         CffRecord(hd, 100, 40, 1000000, {lc, {"DTSHD", 8, 96000, 20000000, 1}}), nullptr},
    };
    for (CffCase& c : cases) {
        // The inner record stays empty, as Check takes the finished one as its second argument.
        Case check = {c.mName, c.mSpecsLevel, {}, c.mProfile};
        Check(check, c.mInfo);
        // A CFF profile is stored without setting the item class, in contrast to the audio test
        // above.
        EXPECT_FALSE(c.mInfo.Has(kqvInfo_ClassName));
    }

    qvMediaInfo many = CffRecord(hd, 100, 40, 1000000, {lc});
    // Raises the count alone; the single track would qualify, so the refusal comes from the count
    // of 33.
    many.Set(kqvInfo_AudioTrackCount, 33u);
    Check({"33 audio tracks", 2, {}, nullptr}, many);
    // Only the first 9 tracks are checked: a tenth has no keys of its own.
    qvMediaInfo ten = CffRecord(hd, 100, 40, 1000000, {lc, lc, lc, lc, lc, lc, lc, lc, lc});
    // Nine tracks have keys and the count says 10. The record must still get its profile, or a
    // file with more tracks than there are keys would be refused for values that could not be
    // stored.
    ten.Set(kqvInfo_AudioTrackCount, 10u);
    Check({"10 audio tracks", 2, {}, "AVC_CFF_HD"}, ten);
}

// Counts commas, which equals the number of entries because the list ends each entry with a comma,
// the last one included.
size_t CountEntries(const qvCString& aList) {
    size_t count = 0;
    for (size_t i = 0; i < aList.Length(); ++i) count += aList.At(i) == ',';
    return count;
}

TEST(MP4DLNAProfile, ProtocolInfoList) {
    // Hides the outer Case inside this test, which needs a count and an ending instead of a
    // record.
    struct Case {
        uint32_t mSpecsLevel;
        size_t mEntries;
        const char* mLast;
    };
    // A higher level adds entries to the list: 26 at level 0, two more at level 1, and 44 from
    // level 2 on. When a profile is added to the parser, these counts and perhaps the last entry
    // have to change too.
    const Case cases[] = {
        {0, 26, "video/mp4:DLNA.ORG_PN=AVC_MP4_EU,"},
        {1, 28, "video/mp4:DLNA.ORG_PN=AVC_MP4_HP_HD,"},
        {2, 44, "video/vnd.dece.mp4 hdv1 1:DLNA.ORG_PN=AVC_CFF_HD,"},
        {3, 44, "video/vnd.dece.mp4 hdv1 1:DLNA.ORG_PN=AVC_CFF_HD,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mSpecsLevel);
        qvPropertyList properties;
        properties.SetUInt32(kProperty_Parser_SpecsLevel, c.mSpecsLevel);
        MP4Parser parser(&properties);
        qvCString list = parser.GetDLNAInfo();
        EXPECT_EQ(CountEntries(list), c.mEntries);
        // The first audio profile appears once for audio/mp4 and once for audio/3gpp, in that
        // order.
        EXPECT_TRUE(list.StartsWith(
            "audio/mp4:DLNA.ORG_PN=HEAAC_MULT5_ISO,audio/3gpp:DLNA.ORG_PN=HEAAC_MULT5_ISO,"));
        EXPECT_TRUE(list.EndsWith(c.mLast));
        // Searching for two neighbours in one string checks their order as well as their presence.
        // AMR comes under video/3gpp, and the DTS entry follows directly under video/mp4.
        EXPECT_NE(list.Find("video/3gpp:DLNA.ORG_PN=MPEG4_P2_MP4_SP_L2_AMR,audio/"
                            "mp4:DLNA.ORG_PN=AVC_MP4_BL_DTS,"),
                  qvCString::kNotFound);
        // AMR_3GPP must close the audio part, just before the first video entry.
        EXPECT_NE(list.Find("audio/3gpp:DLNA.ORG_PN=AAC_ISO,audio/3gpp:DLNA.ORG_PN=AMR_3GPP,"
                            "video/mp4:"),
                  qvCString::kNotFound);
    }
}

}  // namespace
