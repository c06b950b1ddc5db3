/*
 * Turns a ProbeDescription into the labelled lines a person reads. HumanText indexes the values
 * once in a Values, then writes the format, duration and bit rate, and leaves the streams to
 * Tracks and the descriptive fields to Tags before it ends with cover, class and DLNA. The helpers
 * share one convention: an empty string means there is nothing to say, Join skips such a part and
 * Line skips such a line. The Human functions each format a single value and keep no state between
 * calls.
 */
#include "tools/qvprobe/HumanText.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "frame/qvInfoKeys.h"
#include "tools/qvprobe/Cover.h"

namespace {

// The names people know the record's codec names by.
struct CodecName {
    // Compared whole and with case, which is why some names are listed in both cases.
    const char* mRecord;
    const char* mShown;
};
// Only names that should look different need a row: HumanCodecName returns any other name
// unchanged, so "FLAC" stays "FLAC".
constexpr CodecName kCodecNames[] = {
    {"AVC1", "H.264"},
    // AVI and ASF name the video by its FourCC.
    {"H264", "H.264"},
    {"h264", "H.264"},
    {"X264", "H.264"},
    {"x264", "H.264"},
    {"avc1", "H.264"},
    {"HEVC", "H.265"},
    {"XVID", "MPEG-4 Visual"},
    {"xvid", "MPEG-4 Visual"},
    {"DIVX", "MPEG-4 Visual"},
    {"DX50", "MPEG-4 Visual"},
    {"FMP4", "MPEG-4 Visual"},
    {"MP4V", "MPEG-4 Visual"},
    {"WMV3", "WMV 9"},
    {"WVC1", "VC-1"},
    {"MJPG", "Motion JPEG"},
    {"MPEG-1", "MPEG-1 Video"},
    {"MPEG-2", "MPEG-2 Video"},
    {"MPEG-4", "MPEG-4 Visual"},
    {"MPEG-4 VISUAL", "MPEG-4 Visual"},
    {"H263", "H.263"},
    {"S263", "H.263"},
    {"THEORA", "Theora"},
    {"AC3", "AC-3"},
    {"AC3+", "E-AC-3"},
    {"AAC_LC", "AAC LC"},
    {"AAC_LC_LATM", "AAC LC (LATM)"},
    {"AAC_HE", "HE-AAC"},
    {"MP2", "MPEG Layer II"},
    {"MP1", "MPEG Layer I"},
    {"OPUS", "Opus"},
    {"VORBIS", "Vorbis"},
    {"TRUEHD", "TrueHD"},
    {"MULAW", "G.711 mu-law"},
    {"IMA_ADPCM", "IMA ADPCM"},
};

// A code and its name. NameOf returns the first match, so a code should stand only once in a
// table.
struct Named {
    qvint64 mValue;
    const char* mName;
};

// profile_idc of the AVC sequence parameter set (ITU-T H.264, A.2).
constexpr Named kAvcProfiles[] = {
    {66, "Baseline"},
    {77, "Main"},
    {88, "Extended"},
    {100, "High"},
    {110, "High 10"},
    {122, "High 4:2:2"},
    {244, "High 4:4:4 Predictive"},
    {44, "CAVLC 4:4:4 Intra"},
};
// general_profile_idc (ITU-T H.265, A.3).
constexpr Named kHevcProfiles[] = {
    {1, "Main"},
    {2, "Main 10"},
    {3, "Main Still Picture"},
    {4, "Range Extensions"},
};
// The profile and level indication of the MPEG-2 sequence extension
// (ISO/IEC 13818-2, 8.2, tables 8-2 and 8-3).
constexpr Named kMpeg2Profiles[] = {
    {1, "High"}, {2, "Spatially Scalable"}, {3, "SNR Scalable"}, {4, "Main"}, {5, "Simple"},
};
// The codes run against the rank: 4 is High and 10 is Low, so a larger number is not a higher
// level.
constexpr Named kMpeg2Levels[] = {
    {4, "High"},
    {6, "High 1440"},
    {8, "Main"},
    {10, "Low"},
};
// ISO/IEC 23091-2 colour primaries and transfer characteristics.
constexpr Named kPrimaries[] = {
    {1, "BT.709"}, {5, "BT.601"}, {6, "BT.601"}, {9, "BT.2020"}, {12, "Display P3"},
};
// Dynamics compares these with the recorded codes, using -1 for a missing one so that absence
// matches none of them.
constexpr qvint64 kTransfer_PQ = 16;   // SMPTE ST 2084
constexpr qvint64 kTransfer_HLG = 18;  // ARIB STD-B67
constexpr qvint64 kPrimaries_BT2020 = 9;

// Returns null for a code that is not in the table. Callers must test for that before they make a
// std::string of it.
template <size_t N>
const char* NameOf(const Named (&aTable)[N], qvint64 aValue) {
    for (const Named& entry : aTable) {
        if (entry.mValue == aValue) return entry.mName;
    }
    return nullptr;
}

// The record's values by key, numbers and text alike.
class Values {
  public:
    // Stores pointers into aDescription, not copies, so the description must outlive this object
    // and its mValues must not change meanwhile. If a key occurs twice, the later value wins.
    explicit Values(const ProbeDescription& aDescription) {
        for (const ProbeValue& value : aDescription.mValues) mByKey[value.mKey] = &value;
    }
    // A null key counts as missing, so the result of a track's key function can be passed in
    // unchecked.
    const ProbeValue* Find(const char* aKey) const {
        if (!aKey) return nullptr;
        auto found = mByKey.find(aKey);
        return found == mByKey.end() ? nullptr : found->second;
    }
    bool Has(const char* aKey) const { return Find(aKey) != nullptr; }
    // A number stored under the key gives an empty string here, not its digits. Text passes
    // through Printable at this point, so callers need not do it again.
    std::string Text(const char* aKey) const {
        const ProbeValue* value = Find(aKey);
        return value && value->mKind == ProbeValue::kKind_String ? Printable(value->mString) : "";
    }
    // A number, or aDefault for a missing or text value.
    qvint64 Number(const char* aKey, qvint64 aDefault = 0) const {
        const ProbeValue* value = Find(aKey);
        if (!value) return aDefault;
        switch (value->mKind) {
            case ProbeValue::kKind_Int:
                return value->mInt;
            case ProbeValue::kKind_UInt:
                // A value above the signed maximum turns negative; callers that cast back to
                // qvuint64, as for bit rates, get the original number again.
                return static_cast<qvint64>(value->mUInt);
            case ProbeValue::kKind_Float:
                // The fraction is cut off, 23.976 becoming 23. Use Real where it matters.
                return static_cast<qvint64>(value->mFloat);
            case ProbeValue::kKind_String:
                break;
        }
        return aDefault;
    }
    // Integers are accepted too, through Number; a missing or text value gives 0.
    double Real(const char* aKey) const {
        const ProbeValue* value = Find(aKey);
        if (value && value->mKind == ProbeValue::kKind_Float) return value->mFloat;
        return static_cast<double>(Number(aKey));
    }

  private:
    std::map<std::string, const ProbeValue*> mByKey;
};

void Line(std::string& aOut, const char* aLabel, const std::string& aText) {
    // This is what lets callers pass a tag or track straight in without first asking whether the
    // record has it.
    if (aText.empty()) return;
    char label[24];
    std::snprintf(label, sizeof label, "  %-12s", aLabel);
    aOut += label + aText + "\n";
}

// "a, b" without empty parts.
void Join(std::string& aText, const std::string& aPart, const char* aSeparator = ", ") {
    // The separator is added only between two non-empty parts, so a missing first part leaves no
    // leading comma.
    if (aPart.empty()) return;
    if (!aText.empty()) aText += aSeparator;
    aText += aPart;
}

// At most three decimals, without idle zeros: 29.97 is printed as "29.970" and becomes "29.97".
// The decimal point stops the loop, so 100 goes from "100.000" to "100." and then to "100", its
// own zeros kept.
std::string Trimmed(double aValue) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", aValue);
    std::string out = text;
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
    return out;
}

// One audio track: its codec, channels, rate, bit rate and language.
std::string AudioTrack(const Values& aValues, uint32 aTrack) {
    // Builds the key of one value for this track. Track numbers start at 1.
    auto key = [aTrack](const char* aKey) { return qvInfoAudioID(aTrack, aKey); };
    std::string head = HumanCodecName(aValues.Text(key(kqvInfo_AudioCodec)));
    // Codec and channels form one phrase joined by a space, and the rest follows after commas:
    // "AAC LC stereo, 44.1 kHz, 128 kbit/s (eng)".
    if (aValues.Has(key(kqvInfo_AudioChannelCount)))
        Join(head, HumanChannels(aValues.Number(key(kqvInfo_AudioChannelCount))), " ");
    std::string text = head;
    if (aValues.Has(key(kqvInfo_AudioSamplingRate)))
        Join(text, HumanSamplingRate(aValues.Number(key(kqvInfo_AudioSamplingRate))));
    // A recorded 0 is treated like a missing value, so "0-bit" is not shown.
    if (aValues.Has(key(kqvInfo_AudioBitsPerSample)) &&
        aValues.Number(key(kqvInfo_AudioBitsPerSample)))
        Join(text, std::to_string(aValues.Number(key(kqvInfo_AudioBitsPerSample))) + "-bit");
    if (aValues.Has(key(kqvInfo_AudioBitRate)))
        Join(text, HumanBitRate(static_cast<qvuint64>(aValues.Number(key(kqvInfo_AudioBitRate)))));
    std::string language = aValues.Text(key(kqvInfo_AudioLanguage));
    if (!language.empty()) text += " (" + language + ")";
    return text;
}

// HDR in the words of the formats: "HDR10 (PQ, BT.2020)", "HLG", "Dolby Vision 8".
std::string Dynamics(const Values& aValues) {
    std::string text;
    // The result is empty for a video with neither a PQ or HLG transfer nor a Dolby Vision
    // profile, and the caller's Join then drops it.
    qvint64 transfer = aValues.Number(kqvInfo_TransferCharacteristics, -1);
    qvint64 primaries = aValues.Number(kqvInfo_ColourPrimaries, -1);
    const char* primariesName = NameOf(kPrimaries, primaries);
    if (transfer == kTransfer_PQ) {
        std::string what =
            std::string("PQ") + (primariesName ? std::string(", ") + primariesName : "");
        // The name HDR10 needs all three: PQ, BT.2020 primaries and HDR metadata. With transfer 16
        // and primaries 9 but no metadata the text is "HDR (PQ, BT.2020)".
        bool hdr10 = primaries == kPrimaries_BT2020 && aValues.Number(kqvInfo_HDRMetadata) == 1;
        text = hdr10 ? "HDR10 (" + what + ")" : "HDR (" + what + ")";
    } else if (transfer == kTransfer_HLG) {
        text = "HLG";
    }
    // Dolby Vision is added to the base format and does not replace it, as in "HDR10 (PQ,
    // BT.2020), Dolby Vision 8".
    if (aValues.Has(kqvInfo_DolbyVisionProfile))
        Join(text, "Dolby Vision " + std::to_string(aValues.Number(kqvInfo_DolbyVisionProfile)));
    return text;
}

std::string VideoTrack(const Values& aValues) {
    // The recorded name is kept beside the shown one because HumanProfile chooses its tables by
    // the recorded name.
    std::string codec = aValues.Text(kqvInfo_VideoCodec);
    std::string text = HumanCodecName(codec);
    if (aValues.Has(kqvInfo_VideoProfile)) {
        // A missing level is passed as -1, which HumanProfile takes as no level; 0 would be
        // printed as a level.
        Join(text,
             HumanProfile(codec, aValues.Number(kqvInfo_VideoProfile),
                          aValues.Number(kqvInfo_VideoLevel, -1)),
             " ");
    }
    if (aValues.Has(kqvInfo_Width) && aValues.Has(kqvInfo_Height)) {
        Join(text,
             std::to_string(aValues.Number(kqvInfo_Width)) + "\u00d7" +
                 std::to_string(aValues.Number(kqvInfo_Height)),
             " ");
    }
    // Read with Real so that 23.976 keeps its decimals. A rate of 0 is left out.
    if (aValues.Has(kqvInfo_VideoFrameRate) && aValues.Real(kqvInfo_VideoFrameRate) > 0)
        Join(text, Trimmed(aValues.Real(kqvInfo_VideoFrameRate)) + " fps", " ");
    std::string more;
    // Eight bits is the ordinary case and goes unsaid; a missing depth reads as 0 and is skipped
    // by the same test.
    if (aValues.Number(kqvInfo_VideoBitDepth) > 8)
        Join(more, std::to_string(aValues.Number(kqvInfo_VideoBitDepth)) + "-bit");
    Join(more, Dynamics(aValues));
    if (aValues.Number(kqvInfo_Rotation))
        Join(more, "rotated " + std::to_string(aValues.Number(kqvInfo_Rotation)) + "\u00b0");
    if (aValues.Has(kqvInfo_VideoBitRate))
        Join(more, HumanBitRate(static_cast<qvuint64>(aValues.Number(kqvInfo_VideoBitRate))));
    Join(text, more);
    return text;
}

std::string SubtitleTrack(const Values& aValues, uint32 aTrack) {
    auto key = [aTrack](const char* aKey) { return qvInfoSubtitleID(aTrack, aKey); };
    std::string text = aValues.Text(key(kqvInfo_Subtitle));
    std::string language = aValues.Text(key(kqvInfo_SubtitleLanguage));
    // Missing flags read as 0, so no mark is shown. The two bits are independent and can both
    // appear, as "default, forced".
    qvint64 flags = aValues.Number(key(kqvInfo_SubtitleFlags));
    std::string marks;
    if (flags & kSubtitleFlag_Default) Join(marks, "default");
    if (flags & kSubtitleFlag_Forced) Join(marks, "forced");
    if (!language.empty()) Join(text, "(" + language + ")", " ");
    if (!marks.empty()) Join(text, marks);
    return text;
}

// "2012;05;01;18:03:55" (year;month;day;time, any of them empty) as
// "2012-05-01 18:03:55".
std::string HumanDate(const std::string& aDate) {
    std::string date, time;
    size_t start = 0;
    // Empty fields vanish together with their separator, so "2012;;;" becomes "2012". Text without
    // any semicolon is taken whole as the first field and comes back unchanged.
    for (int part = 0; part < 4; ++part) {
        size_t end = aDate.find(';', start);
        // When no semicolon is left, npos is passed as the length and takes the rest of the text.
        std::string piece = aDate.substr(start, end == std::string::npos ? end : end - start);
        if (part < 3)
            Join(date, piece, "-");
        else
            time = piece;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    Join(date, time, " ");
    // If every field was empty, the recorded text is shown as it stands.
    return date.empty() ? aDate : date;
}

// Keeps what follows the first equals sign: "DLNA.ORG_PN=MP3" gives "MP3". A value without one is
// kept whole.
std::string ProfileName(const std::string& aValue) {
    size_t equals = aValue.find('=');
    return equals == std::string::npos ? aValue : aValue.substr(equals + 1);
}

void Tracks(std::string& aOut, const Values& aValues) {
    // Either a codec name or the track flag makes this a video. Dimensions without both are taken
    // for a still image.
    if (aValues.Has(kqvInfo_VideoCodec) || aValues.Number(kqvInfo_HasVideoTrack)) {
        Line(aOut, "Video", VideoTrack(aValues));
    } else if (aValues.Has(kqvInfo_Width) && aValues.Has(kqvInfo_Height)) {
        std::string image = std::to_string(aValues.Number(kqvInfo_Width)) + "\u00d7" +
                            std::to_string(aValues.Number(kqvInfo_Height));
        if (aValues.Number(kqvInfo_ColorDepth))
            image += ", " + std::to_string(aValues.Number(kqvInfo_ColorDepth)) + "-bit";
        // Orientation 1 is the normal upright position and 0 stands for a missing value, so
        // neither is mentioned.
        if (aValues.Number(kqvInfo_Orientation) > 1)
            image += ", EXIF orientation " + std::to_string(aValues.Number(kqvInfo_Orientation));
        Line(aOut, "Image", image);
    }
    // Without a recorded count, a known audio codec stands for one track.
    qvint64 tracks =
        aValues.Number(kqvInfo_AudioTrackCount, aValues.Has(kqvInfo_AudioCodec) ? 1 : 0);
    // Tracks beyond kqvAudioMaxTrack are not listed, whatever the recorded count says.
    if (tracks > static_cast<qvint64>(kqvAudioMaxTrack)) tracks = kqvAudioMaxTrack;
    for (uint32 track = 1; track <= static_cast<uint32>(tracks); ++track) {
        std::string audio = AudioTrack(aValues, track);
        // The number appears only when there are several tracks. The joined label is a temporary
        // that lives until Line returns, so its c_str() is valid for the call.
        Line(aOut, tracks > 1 ? ("Audio " + std::to_string(track)).c_str() : "Audio", audio);
    }
    // Unlike audio, subtitles have no fallback: without a recorded count none are listed. The
    // limit is the same constant as for audio.
    qvint64 subtitles = aValues.Number(kqvInfo_SubtitleTrackCount);
    if (subtitles > static_cast<qvint64>(kqvAudioMaxTrack)) subtitles = kqvAudioMaxTrack;
    for (uint32 track = 1; track <= static_cast<uint32>(subtitles); ++track) {
        std::string label = subtitles > 1 ? "Subtitles " + std::to_string(track) : "Subtitles";
        Line(aOut, label.c_str(), SubtitleTrack(aValues, track));
    }
}

void Tags(std::string& aOut, const Values& aValues, const ProbeDescription& aDescription) {
    Line(aOut, "Title", aValues.Text(kqvInfo_Title));
    Line(aOut, "Artist", aValues.Text(kqvInfo_Creator));
    Line(aOut, "Album", aValues.Text(kqvInfo_Album));
    Line(aOut, "Album artist", aValues.Text(kqvInfo_AlbumArtist));
    Line(aOut, "Genre", aValues.Text(kqvInfo_Genre));
    if (aValues.Has(kqvInfo_MediaReleasedDateTime))
        Line(aOut, "Date", HumanDate(aValues.Text(kqvInfo_MediaReleasedDateTime)));
    std::string track;
    // A track or disc number of 0 means not set. Track 3 on disc 2 gives "3, disc 2", and a disc
    // alone gives "disc 2".
    if (aDescription.mTrack) track = std::to_string(aDescription.mTrack);
    if (aDescription.mDisc) Join(track, "disc " + std::to_string(aDescription.mDisc));
    Line(aOut, "Track", track);
    if (aValues.Number(kqvInfo_Compilation) == 1) Line(aOut, "Compilation", "yes");
    Line(aOut, "Service", aValues.Text(kqvInfo_ServiceName));
    Line(aOut, "Programme", aValues.Text(kqvInfo_EventTitle));
    Line(aOut, "About", aValues.Text(kqvInfo_EventDescription));
}

std::string Cover(const ProbeDescription& aDescription) {
    if (!aDescription.mfPicture) return std::string();
    std::string text = Printable(aDescription.mPictureMime) + " at offset " +
                       std::to_string(aDescription.mPictureOffset) + ", " +
                       std::to_string(aDescription.mPictureSize) + " bytes";
    // For raw bytes the offset and size are all one needs to cut the picture out of the file. In
    // the other encodings they describe the stored text and not the image, so the encoding is
    // named as well.
    if (aDescription.mPictureEncoding != kCoverEncoding_Raw) {
        text += " (" + std::string(CoverEncodingName(aDescription.mPictureEncoding)) +
                ", the image at byte " + std::to_string(aDescription.mPictureDataOffset) +
                " of the decoded block)";
    }
    return text;
}

}  // namespace

std::string HumanDuration(qvuint64 aMilliseconds, bool afTenths) {
    // With tenths shown, the seconds are taken from the rounded tenths and not rounded again: 1600
    // ms is 16 tenths, so "0:01.6", where separate rounding would give "0:02.6". Without tenths
    // the same value rounds to "0:02".
    qvuint64 tenths = (aMilliseconds + 50) / 100;
    qvuint64 seconds = afTenths ? tenths / 10 : (aMilliseconds + 500) / 1000;
    char text[48];
    qvuint64 hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
    // Minutes are padded to two digits only behind an hour: 3723400 ms with tenths is "1:02:03.4",
    // while 45 seconds is "0:45" without them.
    if (hours) {
        std::snprintf(
            text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(hours),
            static_cast<unsigned long long>(minutes), static_cast<unsigned long long>(rest));
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(minutes),
                      static_cast<unsigned long long>(rest));
    }
    std::string out = text;
    if (afTenths) out += "." + std::to_string(tenths % 10);
    return out;
}

std::string HumanSamplingRate(qvuint64 aHertz) {
    if (aHertz < 1000) return std::to_string(aHertz) + " Hz";
    // Three decimals are enough for any whole number of hertz: 44100 gives "44.1 kHz" and 11025
    // gives "11.025 kHz".
    return Trimmed(static_cast<double>(aHertz) / 1000.0) + " kHz";
}

std::string HumanBitRate(qvuint64 aBitsPerSecond) {
    // This marker has to be tested before the ranges below, or it would be printed as if it were a
    // rate.
    if (aBitsPerSecond == kqvBitRate_Variable) return "variable bit rate";
    // A rate of 0 counts as unknown; the empty result makes Join or Line leave it out.
    if (aBitsPerSecond == 0) return std::string();
    char text[32];
    // Megabits start at ten million, so 9500000 is still "9500 kbit/s" and 12500000 is "12.5
    // Mbit/s".
    if (aBitsPerSecond >= 10000000) {
        std::snprintf(text, sizeof text, "%.1f Mbit/s", static_cast<double>(aBitsPerSecond) / 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.0f kbit/s", static_cast<double>(aBitsPerSecond) / 1e3);
    }
    return text;
}

// The record gives only a count, so six and eight channels are shown by their usual layouts, with
// the low-frequency channel as the ".1". Any other count is written out, as "3 channels".
std::string HumanChannels(qvuint64 aCount) {
    switch (aCount) {
        case 1:
            return "mono";
        case 2:
            return "stereo";
        case 6:
            return "5.1";
        case 8:
            return "7.1";
    }
    return std::to_string(aCount) + " channels";
}

// aCodec is the recorded name, not the one shown to people, and a negative aLevel means no level.
// Codecs without a table here fall through to plain numbers: profile 2 and level 31 give "profile
// 2 level 31".
std::string HumanProfile(const std::string& aCodec, qvint64 aProfile, qvint64 aLevel) {
    const char* profile = nullptr;
    std::string level;
    char text[16];
    if (aCodec == kVideoCodec_AVC1) {
        profile = NameOf(kAvcProfiles, aProfile);
        // level_idc is ten times the level; 9 is level 1b (H.264, A.3.1).
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(aLevel) / 10.0);
        if (aLevel > 0) level = aLevel == 9 ? "1b" : text;
    } else if (aCodec == "HEVC") {
        profile = NameOf(kHevcProfiles, aProfile);
        // general_level_idc is thirty times the level (H.265, A.4.1).
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(aLevel) / 30.0);
        // For example 153 becomes "5.1".
        if (aLevel > 0) level = text;
    } else if (aCodec == kVideoCodec_MPEG2) {
        profile = NameOf(kMpeg2Profiles, aProfile);
        // A level that is not in the table leaves the name empty, and its number is then added at
        // the end instead.
        const char* name = NameOf(kMpeg2Levels, aLevel);
        if (name) level = name;
    }
    std::string out = profile ? profile : "profile " + std::to_string(aProfile);
    // A named level follows "@"; an unnamed one is added as a number, and a negative one not at
    // all.
    if (!level.empty()) return out + "@" + level;
    if (aLevel >= 0) out += " level " + std::to_string(aLevel);
    return out;
}

std::string HumanCodecName(const std::string& aCodec) {
    for (const CodecName& name : kCodecNames) {
        if (aCodec == name.mRecord) return name.mShown;
    }
    return aCodec;
}

std::string HumanText(const std::string& aPath, const ProbeDescription& aDescription) {
    // Only borrows from aDescription, which the caller keeps alive for the whole call.
    Values values(aDescription);
    std::string out = Printable(aPath) + "\n";
    std::string format = aDescription.mParser;
    Join(format, values.Text(kqvInfo_MimeType));
    Line(out, "Format", format);
    // Milliseconds are preferred and shown to a tenth. A duration known only in whole seconds is
    // scaled up and shown without tenths, so it claims no precision it lacks.
    if (values.Has(kqvInfo_DurationMs)) {
        Line(out, "Duration",
             HumanDuration(static_cast<qvuint64>(values.Number(kqvInfo_DurationMs)), true));
    } else if (values.Has(kqvInfo_Duration)) {
        Line(out, "Duration",
             HumanDuration(static_cast<qvuint64>(values.Number(kqvInfo_Duration)) * 1000, false));
    }
    // The presence of the key decides, not its value: a recorded rate of 0 gives no line, and the
    // estimate is not used in its place.
    if (values.Has(kqvInfo_BitRate)) {
        Line(out, "Bit rate", HumanBitRate(static_cast<qvuint64>(values.Number(kqvInfo_BitRate))));
    } else if (values.Has(kqvInfo_EstimatedBitRate)) {
        std::string rate =
            HumanBitRate(static_cast<qvuint64>(values.Number(kqvInfo_EstimatedBitRate)));
        // Checked here because the suffix would make an empty rate non-empty, and Line would then
        // print "(estimated)" alone.
        if (!rate.empty()) Line(out, "Bit rate", rate + " (estimated)");
    }
    Tracks(out, values);
    Tags(out, values, aDescription);
    Line(out, "Cover", Cover(aDescription));
    Line(out, "Class", values.Text(kqvInfo_ClassName));
    std::string profile = ProfileName(values.Text(kqvInfo_DLNA));
    Line(out, "DLNA", profile);
    return out;
}
