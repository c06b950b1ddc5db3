// Builds EBML element layouts for fixtures: IDs written as their full value,
// sizes as variable-length integers of the smallest width unless a width is
// asked for, and unknown sizes. Sizes are right by default, so a wrong one
// is always deliberate.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace ebml {

typedef std::vector<uint8_t> Bytes;

inline Bytes Cat(std::initializer_list<Bytes> aParts) {
    Bytes out;
    for (const Bytes& part : aParts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes Cat(const std::vector<Bytes>& aParts) {
    Bytes out;
    for (const Bytes& part : aParts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The ID's bytes: its value, big-endian, without leading zero bytes.
inline Bytes Id(uint64_t aId) {
    Bytes out;
    bool started = false;
    for (int shift = 56; shift >= 0; shift -= 8) {
        uint8_t byte = static_cast<uint8_t>(aId >> shift);
        if (byte || started || shift == 0) {
            out.push_back(byte);
            started = true;
        }
    }
    return out;
}

// A size of aWidth bytes (1 to 8), or of the smallest width when 0.
inline Bytes Size(uint64_t aSize, int aWidth = 0) {
    if (aWidth == 0) {
        aWidth = 1;
        while (aWidth < 8 && aSize >= (uint64_t(1) << (7 * aWidth)) - 1) ++aWidth;
    }
    Bytes out;
    uint64_t marked = aSize | (uint64_t(1) << (7 * aWidth));
    for (int i = aWidth - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(marked >> (8 * i)));
    return out;
}

// The reserved all-ones size of aWidth bytes.
inline Bytes UnknownSize(int aWidth = 1) {
    Bytes out(aWidth, 0xFF);
    out[0] = static_cast<uint8_t>(0xFF >> (aWidth - 1));
    return out;
}

inline Bytes Element(uint64_t aId, const Bytes& aPayload, int aSizeWidth = 0) {
    return Cat({Id(aId), Size(aPayload.size(), aSizeWidth), aPayload});
}

inline Bytes Master(uint64_t aId, std::initializer_list<Bytes> aChildren) {
    return Element(aId, Cat(aChildren));
}

inline Bytes UnknownSizeMaster(uint64_t aId, const Bytes& aPayload) {
    return Cat({Id(aId), UnknownSize(), aPayload});
}

// An unsigned integer of aWidth bytes (0 to 8), or of the smallest width when -1.
inline Bytes UInt(uint64_t aId, uint64_t aValue, int aWidth = -1) {
    if (aWidth < 0) {
        aWidth = 1;
        while (aWidth < 8 && (aValue >> (8 * aWidth)) != 0) ++aWidth;
    }
    Bytes payload;
    for (int i = aWidth - 1; i >= 0; --i)
        payload.push_back(static_cast<uint8_t>(aValue >> (8 * i)));
    return Element(aId, payload);
}

// A float of 4 or 8 bytes; 0 gives the empty float.
inline Bytes Float(uint64_t aId, double aValue, int aWidth = 8) {
    Bytes payload;
    if (aWidth == 4) {
        float narrow = static_cast<float>(aValue);
        uint32_t bits;
        std::memcpy(&bits, &narrow, 4);
        for (int i = 3; i >= 0; --i) payload.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    } else if (aWidth == 8) {
        uint64_t bits;
        std::memcpy(&bits, &aValue, 8);
        for (int i = 7; i >= 0; --i) payload.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    return Element(aId, payload);
}

inline Bytes Text(uint64_t aId, const std::string& aText) {
    return Element(aId, Bytes(aText.begin(), aText.end()));
}

// Matroska element IDs used by the fixtures.
enum : uint64_t {
    kEBML = 0x1A45DFA3,
    kEBMLMaxIDLength = 0x42F2,
    kEBMLMaxSizeLength = 0x42F3,
    kDocType = 0x4282,
    kDocTypeReadVersion = 0x4285,
    kSegment = 0x18538067,
    kSeekHead = 0x114D9B74,
    kSeek = 0x4DBB,
    kSeekID = 0x53AB,
    kSeekPosition = 0x53AC,
    kInfo = 0x1549A966,
    kTimecodeScale = 0x2AD7B1,
    kDuration = 0x4489,
    kTitle = 0x7BA9,
    kTracks = 0x1654AE6B,
    kTrackEntry = 0xAE,
    kTrackNumber = 0xD7,
    kTrackType = 0x83,
    kDefaultDuration = 0x23E383,
    kCodecID = 0x86,
    kCodecPrivate = 0x63A2,
    kVideo = 0xE0,
    kPixelWidth = 0xB0,
    kPixelHeight = 0xBA,
    kDisplayWidth = 0x54B0,
    kDisplayHeight = 0x54BA,
    kPixelCropBottom = 0x54AA,
    kPixelCropTop = 0x54BB,
    kPixelCropLeft = 0x54CC,
    kPixelCropRight = 0x54DD,
    kAudio = 0xE1,
    kSamplingFrequency = 0xB5,
    kChannels = 0x9F,
    kBitDepth = 0x6264,
    kTags = 0x1254C367,
    kTag = 0x7373,
    kTargets = 0x63C0,
    kTargetTypeValue = 0x68CA,
    kTagTrackUID = 0x63C5,
    kSimpleTag = 0x67C8,
    kTagName = 0x45A3,
    kTagString = 0x4487,
    kAttachments = 0x1941A469,
    kAttachedFile = 0x61A7,
    kFileName = 0x466E,
    kFileMimeType = 0x4660,
    kFileData = 0x465C,
    kCluster = 0x1F43B675,
    kVoid = 0xEC,
};

inline Bytes EbmlHeader(const std::string& aDocType = "matroska",
                        std::initializer_list<Bytes> aExtra = {}) {
    Bytes payload = Text(kDocType, aDocType);
    for (const Bytes& extra : aExtra) payload.insert(payload.end(), extra.begin(), extra.end());
    return Element(kEBML, payload);
}

inline Bytes SegmentOf(const std::vector<Bytes>& aChildren) {
    return Element(kSegment, Cat(aChildren));
}

// Info with a duration in nanoseconds (timestamp scale 1) and a title.
inline Bytes InfoOf(double aDurationNs, const std::string& aTitle = "") {
    Bytes payload = Cat({UInt(kTimecodeScale, 1), Float(kDuration, aDurationNs)});
    if (!aTitle.empty()) payload = Cat({payload, Text(kTitle, aTitle)});
    return Element(kInfo, payload);
}

inline Bytes TrackEntry(uint64_t aType, const std::string& aCodec,
                        std::initializer_list<Bytes> aExtra = {}) {
    Bytes payload = Cat({UInt(kTrackNumber, 1), UInt(kTrackType, aType), Text(kCodecID, aCodec)});
    for (const Bytes& extra : aExtra) payload.insert(payload.end(), extra.begin(), extra.end());
    return Element(kTrackEntry, payload);
}

inline Bytes SimpleTagOf(const std::string& aName, const std::string& aValue) {
    return Master(kSimpleTag, {Text(kTagName, aName), Text(kTagString, aValue)});
}

inline Bytes AttachedFile(const std::string& aName, const std::string& aMime, const Bytes& aData) {
    Bytes payload;
    if (!aName.empty()) payload = Cat({payload, Text(kFileName, aName)});
    if (!aMime.empty()) payload = Cat({payload, Text(kFileMimeType, aMime)});
    return Element(kAttachedFile, Cat({payload, Element(kFileData, aData)}));
}

// A SeekHead whose positions are 8 bytes wide, so that its size does not
// depend on the positions it holds.
inline Bytes SeekHead(const std::vector<std::pair<uint64_t, uint64_t>>& aEntries) {
    Bytes payload;
    for (const auto& entry : aEntries)
        payload = Cat({payload, Master(kSeek, {Element(kSeekID, Id(entry.first)),
                                               UInt(kSeekPosition, entry.second, 8)})});
    return Element(kSeekHead, payload);
}

// Segment children led by a SeekHead that indexes the children at aIndexed
// (positions relative to the segment's data, as Matroska stores them).
inline std::vector<Bytes> WithSeekHead(const std::vector<Bytes>& aChildren,
                                       const std::vector<std::pair<size_t, uint64_t>>& aIndexed) {
    std::vector<std::pair<uint64_t, uint64_t>> entries;
    for (const auto& indexed : aIndexed) entries.push_back({indexed.second, 0});
    size_t headSize = SeekHead(entries).size();
    std::vector<uint64_t> offsets;
    uint64_t at = headSize;
    for (const Bytes& child : aChildren) {
        offsets.push_back(at);
        at += child.size();
    }
    for (size_t i = 0; i < aIndexed.size(); ++i) entries[i].second = offsets[aIndexed[i].first];
    std::vector<Bytes> out{SeekHead(entries)};
    out.insert(out.end(), aChildren.begin(), aChildren.end());
    return out;
}

}  // namespace ebml
