// Builders of picture layouts for fixtures: TIFF structures (a TIFF file or the
// body of an EXIF block), JPEG segment streams and PNG chunk streams. Sizes,
// offsets and links are right by default, so a wrong one is always deliberate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ByteWriter.h"

// A TIFF header followed by directories, then the data of the entries whose
// values do not fit in 4 bytes, then any blobs.
class TiffBuilder {
  public:
    enum { kShort = 3, kLong = 4, kAscii = 2, kUndefined = 7 };
    static constexpr size_t kNoLink = SIZE_MAX;

    explicit TiffBuilder(bool afBigEndian) : mfBigEndian(afBigEndian) {}

    // A new directory; those in the chain are linked in the order added.
    size_t Directory(bool afInChain = true) {
        mDirs.push_back(Dir{afInChain, false, 0, {}});
        return mDirs.size() - 1;
    }
    TiffBuilder& Short(size_t aDir, uint16_t aTag, uint16_t aValue) {
        std::vector<uint8_t> data = Order16(aValue);
        data.resize(4, 0);
        return Add(aDir, {aTag, kShort, 1, Value::kInline, data, 0});
    }
    TiffBuilder& Long(size_t aDir, uint16_t aTag, uint32_t aValue) {
        return Add(aDir, {aTag, kLong, 1, Value::kInline, Order32(aValue), 0});
    }
    // NUL-terminated text; inline when it fits in 4 bytes.
    TiffBuilder& Ascii(size_t aDir, uint16_t aTag, const std::string& aText) {
        std::vector<uint8_t> data(aText.begin(), aText.end());
        data.push_back(0);
        uint32_t count = static_cast<uint32_t>(data.size());
        if (data.size() <= 4) {
            data.resize(4, 0);
            return Add(aDir, {aTag, kAscii, count, Value::kInline, data, 0});
        }
        return Add(aDir, {aTag, kAscii, count, Value::kData, data, 0});
    }
    // Any type and count with the 4-byte value field given as a number.
    TiffBuilder& Raw(size_t aDir, uint16_t aTag, uint16_t aType, uint32_t aCount, uint32_t aField) {
        return Add(aDir, {aTag, aType, aCount, Value::kInline, Order32(aField), 0});
    }
    // A LONG whose value is the offset of directory aTarget (EXIF sub-directory).
    TiffBuilder& DirectoryPointer(size_t aDir, uint16_t aTag, size_t aTarget) {
        return Add(aDir, {aTag, kLong, 1, Value::kDirectory, {}, aTarget});
    }
    // A LONG whose value is the offset of blob aBlob, plus aDelta.
    TiffBuilder& BlobPointer(size_t aDir, uint16_t aTag, size_t aBlob, uint32_t aDelta = 0) {
        return Add(aDir, {aTag, kLong, 1, Value::kBlob, Order32(aDelta), aBlob});
    }
    size_t Blob(const std::vector<uint8_t>& aBytes) {
        mBlobs.push_back(aBytes);
        return mBlobs.size() - 1;
    }
    // The directory's next link points at aTarget instead of the next in the chain.
    TiffBuilder& LinkTo(size_t aDir, size_t aTarget) {
        mDirs[aDir].mfLinked = true;
        mDirs[aDir].mLink = aTarget;
        return *this;
    }
    TiffBuilder& FirstOffset(uint32_t aOffset) {
        mFirstOffset = aOffset;
        return *this;
    }
    TiffBuilder& Magic(uint16_t aMagic) {
        mMagic = aMagic;
        return *this;
    }

    // Offsets from the start of the header.
    uint32_t DirectoryOffset(size_t aDir) const { return Layout().mDirs[aDir]; }
    uint32_t BlobOffset(size_t aBlob) const { return Layout().mBlobs[aBlob]; }

    std::vector<uint8_t> Build() const {
        Offsets at = Layout();
        ByteWriter out;
        out.Text(mfBigEndian ? "MM" : "II");
        Put16(out, mMagic);
        Put32(out, mFirstOffset ? mFirstOffset : (mDirs.empty() ? 0 : at.mDirs[0]));
        std::vector<uint8_t> data;
        for (size_t d = 0; d < mDirs.size(); ++d) {
            const Dir& dir = mDirs[d];
            Put16(out, static_cast<uint32_t>(dir.mEntries.size()));
            for (const Entry& entry : dir.mEntries) {
                Put16(out, entry.mTag);
                Put16(out, entry.mType);
                Put32(out, entry.mCount);
                switch (entry.mKind) {
                    case Value::kInline:
                        out.Bytes(entry.mData);
                        break;
                    case Value::kData:
                        Put32(out, at.mData + static_cast<uint32_t>(data.size()));
                        data.insert(data.end(), entry.mData.begin(), entry.mData.end());
                        if (data.size() & 1) data.push_back(0);
                        break;
                    case Value::kDirectory:
                        Put32(out, at.mDirs[entry.mRef]);
                        break;
                    case Value::kBlob:
                        Put32(out, at.mBlobs[entry.mRef] + Get32(entry.mData));
                        break;
                }
            }
            Put32(out, NextLink(d, at));
        }
        out.Bytes(data);
        for (const std::vector<uint8_t>& blob : mBlobs) out.Bytes(blob);
        return out.Get();
    }

  private:
    struct Value {
        enum Kind { kInline, kData, kDirectory, kBlob };
    };
    struct Entry {
        uint16_t mTag;
        uint16_t mType;
        uint32_t mCount;
        Value::Kind mKind;
        std::vector<uint8_t> mData;
        size_t mRef;
    };
    struct Dir {
        bool mfInChain;
        bool mfLinked;
        size_t mLink;
        std::vector<Entry> mEntries;
    };
    struct Offsets {
        std::vector<uint32_t> mDirs;
        std::vector<uint32_t> mBlobs;
        uint32_t mData = 0;
    };

    TiffBuilder& Add(size_t aDir, Entry aEntry) {
        mDirs[aDir].mEntries.push_back(aEntry);
        return *this;
    }
    Offsets Layout() const {
        Offsets at;
        uint32_t offset = 8;
        for (const Dir& dir : mDirs) {
            at.mDirs.push_back(offset);
            offset += 2 + 12 * static_cast<uint32_t>(dir.mEntries.size()) + 4;
        }
        at.mData = offset;
        for (const Dir& dir : mDirs) {
            for (const Entry& entry : dir.mEntries) {
                if (entry.mKind == Value::kData)
                    offset += static_cast<uint32_t>((entry.mData.size() + 1) & ~size_t(1));
            }
        }
        for (const std::vector<uint8_t>& blob : mBlobs) {
            at.mBlobs.push_back(offset);
            offset += static_cast<uint32_t>(blob.size());
        }
        return at;
    }
    uint32_t NextLink(size_t aDir, const Offsets& aAt) const {
        const Dir& dir = mDirs[aDir];
        if (dir.mfLinked) return dir.mLink == kNoLink ? 0 : aAt.mDirs[dir.mLink];
        if (!dir.mfInChain) return 0;
        for (size_t d = aDir + 1; d < mDirs.size(); ++d) {
            if (mDirs[d].mfInChain) return aAt.mDirs[d];
        }
        return 0;
    }
    std::vector<uint8_t> Order16(uint32_t aValue) const {
        ByteWriter w;
        Put16(w, aValue);
        return w.Get();
    }
    std::vector<uint8_t> Order32(uint32_t aValue) const {
        ByteWriter w;
        Put32(w, aValue);
        return w.Get();
    }
    uint32_t Get32(const std::vector<uint8_t>& aBytes) const {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            int at = mfBigEndian ? i : 3 - i;
            value = (value << 8) | aBytes[at];
        }
        return value;
    }
    void Put16(ByteWriter& aOut, uint32_t aValue) const {
        if (mfBigEndian) {
            aOut.BE16(aValue);
        } else {
            aOut.LE16(aValue);
        }
    }
    void Put32(ByteWriter& aOut, uint32_t aValue) const {
        if (mfBigEndian) {
            aOut.BE32(aValue);
        } else {
            aOut.LE32(aValue);
        }
    }

    bool mfBigEndian;
    uint16_t mMagic = 42;
    uint32_t mFirstOffset = 0;
    std::vector<Dir> mDirs;
    std::vector<std::vector<uint8_t>> mBlobs;
};

// A JPEG stream: start of image, then segments in the order added.
class JpegBuilder {
  public:
    JpegBuilder() { mOut.BE16(0xFFD8); }

    // A segment whose length covers its payload.
    JpegBuilder& Segment(uint16_t aMarker, const std::vector<uint8_t>& aPayload) {
        return Segment(aMarker, static_cast<uint16_t>(aPayload.size() + 2), aPayload);
    }
    // A segment with the length given, right or not.
    JpegBuilder& Segment(uint16_t aMarker, uint16_t aLength, const std::vector<uint8_t>& aPayload) {
        mOut.BE16(aMarker).BE16(aLength).Bytes(aPayload);
        return *this;
    }
    JpegBuilder& Frame(uint16_t aMarker, uint32_t aPrecision, uint32_t aHeight, uint32_t aWidth) {
        ByteWriter frame;
        frame.U8(aPrecision).BE16(aHeight).BE16(aWidth).U8(3);
        for (int c = 1; c <= 3; ++c) frame.U8(c).U8(0x11).U8(0);
        return Segment(aMarker, frame.Get());
    }
    // An APP1 segment holding an EXIF block with this TIFF structure.
    JpegBuilder& Exif(const std::vector<uint8_t>& aTiff) {
        ByteWriter app1;
        app1.Text(std::string("Exif\0\0", 6)).Bytes(aTiff);
        return Segment(0xFFE1, app1.Get());
    }
    JpegBuilder& Scan() {
        Segment(0xFFDA, {3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0});
        mOut.Fill(64, 0x55).BE16(0xFFD9);
        return *this;
    }
    JpegBuilder& Bytes(const std::vector<uint8_t>& aBytes) {
        mOut.Bytes(aBytes);
        return *this;
    }
    // Where the next segment starts.
    size_t Size() const { return mOut.Size(); }
    const std::vector<uint8_t>& Get() const { return mOut.Get(); }

  private:
    ByteWriter mOut;
};

// A PNG stream: signature, then chunks with their CRC.
class PngBuilder {
  public:
    PngBuilder() { mOut.Bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}); }

    PngBuilder& Chunk(const std::string& aType, const std::vector<uint8_t>& aData) {
        return Chunk(aType, static_cast<uint32_t>(aData.size()), aData);
    }
    // A chunk with the length given, right or not.
    PngBuilder& Chunk(const std::string& aType, uint32_t aLength,
                      const std::vector<uint8_t>& aData) {
        mOut.BE32(aLength).Text(aType).Bytes(aData);
        std::vector<uint8_t> covered(aType.begin(), aType.end());
        covered.insert(covered.end(), aData.begin(), aData.end());
        mOut.BE32(Crc(covered));
        return *this;
    }
    PngBuilder& Header(uint32_t aWidth, uint32_t aHeight, uint32_t aDepth, uint32_t aColourType) {
        ByteWriter ihdr;
        ihdr.BE32(aWidth).BE32(aHeight).U8(aDepth).U8(aColourType).U8(0).U8(0).U8(0);
        return Chunk("IHDR", ihdr.Get());
    }
    // Keyword, a zero byte, text; both taken as bytes.
    PngBuilder& Text(const std::string& aKeyword, const std::string& aText) {
        std::vector<uint8_t> data(aKeyword.begin(), aKeyword.end());
        data.push_back(0);
        data.insert(data.end(), aText.begin(), aText.end());
        return Chunk("tEXt", data);
    }
    PngBuilder& End() { return Chunk("IEND", {}); }
    const std::vector<uint8_t>& Get() const { return mOut.Get(); }

  private:
    static uint32_t Crc(const std::vector<uint8_t>& aBytes) {
        uint32_t crc = 0xFFFFFFFFu;
        for (uint8_t byte : aBytes) {
            crc ^= byte;
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xFFFFFFFFu;
    }
    ByteWriter mOut;
};
