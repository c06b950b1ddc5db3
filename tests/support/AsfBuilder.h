// Builds ASF headers object by object (Advanced Systems Format 01.20.05),
// with correct sizes unless a test asks otherwise. GUIDs are given in their
// text form and written in their on-disk order.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ByteWriter.h"

// Turns field values into ASF byte strings from the inside out: a payload is laid out in a
// ByteWriter, Object puts a GUID and a size in front of it, and File joins finished objects behind
// a header. Because each piece is a plain byte vector, objects can be reordered, repeated, nested
// through HeaderExtension or swapped for damaged ones before File sees them. The methods are
// static and share no state, so the only order is that children are built before their container.
// Length, count and size arguments change only the field written, never the bytes that follow it.
class AsfBuilder {
  public:
    typedef std::vector<uint8_t> Bytes;

    static constexpr const char* kHeader = "75B22630-668E-11CF-A6D9-00AA0062CE6C";
    static constexpr const char* kData = "75B22636-668E-11CF-A6D9-00AA0062CE6C";
    static constexpr const char* kFileProperties = "8CABDCA1-A947-11CF-8EE4-00C00C205365";
    static constexpr const char* kStreamProperties = "B7DC0791-A9B7-11CF-8EE6-00C00C205365";
    static constexpr const char* kHeaderExtension = "5FBF03B5-A92E-11CF-8EE3-00C00C205365";
    static constexpr const char* kReserved1 = "ABD3D211-A9BA-11CF-8EE6-00C00C205365";
    static constexpr const char* kContentDescription = "75B22633-668E-11CF-A6D9-00AA0062CE6C";
    static constexpr const char* kExtendedContent = "D2D0A440-E307-11D2-97F0-00A0C95EA850";
    static constexpr const char* kExtendedStream = "14E6A5CB-C672-4332-8399-A96952065B5A";
    static constexpr const char* kEncryption = "2211B3FB-BD23-11D2-B4B7-00A0C955FC6E";
    static constexpr const char* kExtendedEncryption = "298AE614-2622-4C17-B935-DAE07EE9289C";
    static constexpr const char* kPadding = "1806D474-CADF-4509-A4BA-9AABCB96AAE8";
    static constexpr const char* kAudioMedia = "F8699E40-5B4D-11CF-A8FD-00805F5C442B";
    static constexpr const char* kVideoMedia = "BC19EFC0-5B4D-11CF-A8FD-00805F5C442B";
    static constexpr const char* kAudioSpread = "BFC3CD50-618F-11CF-8BB2-00AA00B4E220";
    static constexpr const char* kNoErrorCorrection = "20FB5700-5B55-11CF-A8FD-00805F5C442B";

    // These values are written to the file as attribute types by AttributeBytes, so they can't be
    // renumbered.
    enum { kString = 0, kByteArray = 1, kBool = 2, kDWord = 3, kQWord = 4, kWord = 5 };

    // Reads hex digits at fixed offsets, so the text must have the 8-4-4-4-12 form without braces.
    // The first three groups are numbers and go out little-endian, 75B22630 as 30 26 B2 75.
    static Bytes Guid(const std::string& aText) {
        auto hex = [&](size_t aAt, int aDigits) {
            return std::strtoull(aText.substr(aAt, aDigits).c_str(), nullptr, 16);
        };
        ByteWriter w;
        w.LE32(static_cast<uint32_t>(hex(0, 8))).LE16(static_cast<uint32_t>(hex(9, 4)));
        w.LE16(static_cast<uint32_t>(hex(14, 4)));
        // The last two groups are plain bytes in reading order; the offsets step over the dash at
        // 23.
        for (size_t at : {19, 21, 24, 26, 28, 30, 32, 34}) w.U8(static_cast<uint32_t>(hex(at, 2)));
        return w.Get();
    }
    // UTF-16LE, with a zero unit when afTerminated.
    static Bytes Utf16(const std::u16string& aText, bool afTerminated = true) {
        ByteWriter w;
        for (char16_t unit : aText) w.LE16(unit);
        if (afTerminated) w.LE16(0);
        return w.Get();
    }
    // An object: GUID, 64-bit size (24 + payload unless aSize is given), payload.
    static Bytes Object(const char* aGuid, const Bytes& aPayload, uint64_t aSize = 0) {
        ByteWriter w;
        // An aSize of 0 means the real size, so a size field of zero can't be requested here.
        w.Bytes(Guid(aGuid)).LE64(aSize ? aSize : 24 + aPayload.size()).Bytes(aPayload);
        return w.Get();
    }

    static Bytes FileProperties(uint64_t aPlayDuration, uint64_t aPreroll, uint64_t aSize = 0) {
        ByteWriter w;
        // The duration fills both the play and the send field, in units of 100 ns. It isn't
        // adjusted for aPreroll, and in ASF the play duration includes the preroll, so the caller
        // must add it.
        w.Fill(16).LE64(0).LE64(0).LE64(1).LE64(aPlayDuration).LE64(aPlayDuration);
        w.LE64(aPreroll).LE32(2).LE32(3200).LE32(3200).LE32(128000);
        return Object(kFileProperties, w.Get(), aSize);
    }
    static Bytes ContentDescription(const std::u16string& aTitle, const std::u16string& aAuthor) {
        // An empty string gets length 0 and no bytes, not a lone terminator. A title of two
        // characters takes 6 bytes, terminator included.
        Bytes title = aTitle.empty() ? Bytes() : Utf16(aTitle);
        Bytes author = aAuthor.empty() ? Bytes() : Utf16(aAuthor);
        ByteWriter w;
        w.LE16(static_cast<uint32_t>(title.size())).LE16(static_cast<uint32_t>(author.size()));
        w.LE16(0).LE16(0).LE16(0).Bytes(title).Bytes(author);
        return Object(kContentDescription, w.Get());
    }
    // Raw lengths, for lengths that lie.
    static Bytes ContentDescriptionRaw(uint16_t aTitleLength, uint16_t aAuthorLength,
                                       const Bytes& aStrings) {
        ByteWriter w;
        w.LE16(aTitleLength).LE16(aAuthorLength).LE16(0).LE16(0).LE16(0).Bytes(aStrings);
        // The object size still follows aStrings, so only the inner lengths can be wrong.
        return Object(kContentDescription, w.Get());
    }
    static Bytes StreamProperties(const char* aType, const char* aErrorCorrection,
                                  uint16_t aStreamNumber, const Bytes& aTypeSpecific) {
        ByteWriter w;
        w.Bytes(Guid(aType)).Bytes(Guid(aErrorCorrection)).LE64(0);
        // The stream number is written as the whole 16-bit flags field: the low 7 bits hold the
        // number and the top bit marks encrypted content, so 0x8001 is encrypted stream 1.
        w.LE32(static_cast<uint32_t>(aTypeSpecific.size())).LE32(0).LE16(aStreamNumber).LE32(0);
        w.Bytes(aTypeSpecific);
        return Object(kStreamProperties, w.Get());
    }
    static Bytes AudioStream(uint16_t aStream, uint16_t aTag, uint16_t aChannels, uint32_t aRate,
                             uint32_t aBytesPerSecond, uint16_t aBits) {
        ByteWriter wave;
        // The block alignment is fixed and doesn't follow the channels or bits. The closing zero
        // in the next statement says that no codec data follows, which makes 18 bytes.
        wave.LE16(aTag).LE16(aChannels).LE32(aRate).LE32(aBytesPerSecond).LE16(1485);
        wave.LE16(aBits).LE16(0);
        return StreamProperties(kAudioMedia, kAudioSpread, aStream, wave.Get());
    }
    static Bytes VideoStream(uint16_t aStream, uint32_t aWidth, uint32_t aHeight, uint16_t aBits,
                             const std::string& aFourcc) {
        ByteWriter bitmap;
        // The leading 40 is the size of this structure, so aFourcc must have exactly four
        // characters; any other length shifts the fields after it.
        bitmap.LE32(40).LE32(aWidth).LE32(aHeight).LE16(1).LE16(aBits).Text(aFourcc);
        bitmap.LE32(aWidth * aHeight * 3).LE32(0).LE32(0).LE32(0).LE32(0);
        ByteWriter w;
        w.LE32(aWidth).LE32(aHeight).U8(2).LE16(static_cast<uint32_t>(bitmap.Size()));
        w.Bytes(bitmap.Get());
        return StreamProperties(kVideoMedia, kNoErrorCorrection, aStream, w.Get());
    }
    static Bytes ExtendedStream(uint16_t aStream, uint32_t aRate, uint32_t aAlternateRate,
                                uint64_t aTimePerFrame) {
        ByteWriter w;
        w.LE64(0).LE64(0).LE32(aRate).LE32(3000).LE32(3000).LE32(aAlternateRate).LE32(3000);
        // The last two zeros are the counts of stream names and payload extension systems, so the
        // payload ends here at 64 bytes.
        w.LE32(3000).LE32(1000).LE32(2).LE16(aStream).LE16(0).LE64(aTimePerFrame).LE16(0).LE16(0);
        return Object(kExtendedStream, w.Get());
    }
    static Bytes HeaderExtension(const std::vector<Bytes>& aChildren) {
        ByteWriter data;
        for (const Bytes& child : aChildren) data.Bytes(child);
        ByteWriter w;
        w.Bytes(Guid(kReserved1)).LE16(6).LE32(static_cast<uint32_t>(data.Size()));
        w.Bytes(data.Get());
        return Object(kHeaderExtension, w.Get());
    }

    // mValue holds bytes already encoded for mType. Nothing checks that they agree, so a
    // mismatched pair can be built by hand.
    struct Attribute {
        std::u16string mName;
        uint16_t mType;
        Bytes mValue;
    };
    static Attribute Text(const std::u16string& aName, const std::u16string& aValue) {
        return {aName, kString, Utf16(aValue)};
    }
    static Attribute DWord(const std::u16string& aName, uint32_t aValue) {
        ByteWriter w;
        w.LE32(aValue);
        return {aName, kDWord, w.Get()};
    }
    static Bytes PictureValue(uint8_t aType, const std::u16string& aMime,
                              const std::u16string& aDescription, const Bytes& aData) {
        ByteWriter w;
        // The MIME type and description carry no length, so their terminators are what separates
        // them from each other and from the picture data.
        w.U8(aType).LE32(static_cast<uint32_t>(aData.size())).Bytes(Utf16(aMime));
        w.Bytes(Utf16(aDescription)).Bytes(aData);
        return w.Get();
    }
    static Bytes AttributeBytes(const Attribute& aAttribute) {
        Bytes name = Utf16(aAttribute.mName);
        ByteWriter w;
        w.LE16(static_cast<uint32_t>(name.size())).Bytes(name).LE16(aAttribute.mType);
        // Both lengths count bytes, not characters. The field has 16 bits, so a value must stay
        // within 65535 bytes for its length to be true.
        w.LE16(static_cast<uint32_t>(aAttribute.mValue.size())).Bytes(aAttribute.mValue);
        return w.Get();
    }
    static Bytes ExtendedContent(const std::vector<Attribute>& aAttributes, int aCount = -1) {
        ByteWriter w;
        // A negative aCount means the real number; 0 or more is written as given, while all the
        // attributes still follow.
        w.LE16(aCount < 0 ? static_cast<uint32_t>(aAttributes.size()) : aCount);
        for (const Attribute& attribute : aAttributes) w.Bytes(AttributeBytes(attribute));
        return Object(kExtendedContent, w.Get());
    }
    static Bytes Encryption(const Bytes& aSecret, const std::string& aType, uint32_t aSecretLength,
                            uint32_t aTypeLength) {
        ByteWriter w;
        w.LE32(aSecretLength).Bytes(aSecret).LE32(aTypeLength).Text(aType);
        // The length 8 covers the seven characters of the URL and the zero byte after it.
        w.LE32(4).Text("KEY1").LE32(8).Text("http://").U8(0);
        return Object(kEncryption, w.Get());
    }
    static Bytes Encryption(const std::string& aType) {
        // This overload passes the true lengths; the type is counted without a terminator.
        Bytes secret = {1, 2, 3, 4, 5, 6};
        return Encryption(secret, aType, static_cast<uint32_t>(secret.size()),
                          static_cast<uint32_t>(aType.size()));
    }
    static Bytes ExtendedEncryption(const Bytes& aData, uint32_t aLength) {
        ByteWriter w;
        w.LE32(aLength).Bytes(aData);
        return Object(kExtendedEncryption, w.Get());
    }

    // The header object holding aObjects (its size counted unless
    // aHeaderSize is given), a data object header, then zero bytes up to
    // aFileSize.
    static Bytes File(const std::vector<Bytes>& aObjects, size_t aFileSize = 20000,
                      uint64_t aHeaderSize = 0) {
        ByteWriter children;
        for (const Bytes& object : aObjects) children.Bytes(object);
        ByteWriter w;
        // 30 is the GUID (16), the size (8), the object count (4) and two reserved bytes. A given
        // aHeaderSize doesn't move the data object, which still follows the last child directly.
        w.Bytes(Guid(kHeader)).LE64(aHeaderSize ? aHeaderSize : 30 + children.Size());
        w.LE32(static_cast<uint32_t>(aObjects.size())).U8(1).U8(2).Bytes(children.Get());
        // The data object declares only its own 50 bytes and no packets, so the fill below lies
        // outside it.
        w.Bytes(Guid(kData)).LE64(50).Fill(16).LE64(0).U8(1).U8(1);
        // Content already longer than aFileSize is kept whole. With no objects the fill starts at
        // 80 bytes.
        if (w.Size() < aFileSize) w.Fill(aFileSize - w.Size());
        return w.Get();
    }
};
