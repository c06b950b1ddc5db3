// Builds APE tags (versions 1 and 2): items, an optional header and the
// footer, with correct sizes and count unless told otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ByteWriter.h"

// Collects items in one growing byte buffer and frames them with the tag records only in Build, so
// the order of Item, Text, Cover and Raw calls is the order in the tag. Text and Cover both go
// through Item, which also counts; size and count overrides may be set at any point before Build.
class ApeBuilder {
  public:
    explicit ApeBuilder(uint32_t aVersion = 2000, bool afHeader = false)
        : mVersion(aVersion), mfHeader(afHeader) {}

    // aFlags bits 1-2: 0 text, 1 binary (2), 2 locator (4). aSize replaces
    // the value size when not negative.
    ApeBuilder& Item(const std::string& aKey, const std::vector<uint8_t>& aValue,
                     uint32_t aFlags = 0, int64_t aSize = -1) {
        // Only the written length changes with aSize; the value's bytes still follow in full, so
        // the two can disagree.
        mItems.LE32(aSize < 0 ? static_cast<uint32_t>(aValue.size()) : static_cast<uint32_t>(aSize))
            .LE32(aFlags)
            .Text(aKey)
            .U8(0)
            .Bytes(aValue);
        ++mCount;
        return *this;
    }
    ApeBuilder& Text(const std::string& aKey, const std::string& aValue) {
        return Item(aKey, std::vector<uint8_t>(aValue.begin(), aValue.end()));
    }
    // "Cover Art (Front)": a file name, NUL, the image bytes.
    ApeBuilder& Cover(const std::vector<uint8_t>& aImage, const std::string& aName = "c.jpg") {
        std::vector<uint8_t> value(aName.begin(), aName.end());
        value.push_back(0);
        value.insert(value.end(), aImage.begin(), aImage.end());
        return Item("Cover Art (Front)", value, 2);
    }
    // Adds to the size but not to the item count.
    ApeBuilder& Raw(const std::vector<uint8_t>& aBytes) {
        mItems.Bytes(aBytes);
        return *this;
    }
    ApeBuilder& TagSize(uint32_t aSize) {
        mTagSize = aSize;
        // A separate flag lets 0 be written as an explicit size.
        mfTagSizeSet = true;
        return *this;
    }
    ApeBuilder& Count(uint32_t aCount) {
        mCountOverride = aCount;
        mfCountSet = true;
        return *this;
    }

    std::vector<uint8_t> Build() const {
        // The 32 is the footer; a header is not counted. Key "Title" with value "abc" takes 4 + 4
        // + 5 + 1 + 3 = 17 bytes, giving 49.
        uint32_t size = mfTagSizeSet ? mTagSize : static_cast<uint32_t>(mItems.Size() + 32);
        uint32_t count = mfCountSet ? mCountOverride : mCount;
        ByteWriter out;
        uint32_t flags = mfHeader ? 0x80000000u : 0;
        // Bit 31 says the tag has a header and goes in both records; bit 29 marks the header
        // itself.
        if (mfHeader) Footer(out, size, count, flags | 0x20000000u);
        out.Bytes(mItems.Get());
        Footer(out, size, count, flags);
        return out.Get();
    }

  private:
    void Footer(ByteWriter& aOut, uint32_t aSize, uint32_t aCount, uint32_t aFlags) const {
        aOut.Text("APETAGEX").LE32(mVersion).LE32(aSize).LE32(aCount).LE32(aFlags).Fill(8);
    }

    uint32_t mVersion;
    bool mfHeader;
    ByteWriter mItems;
    uint32_t mCount = 0;
    uint32_t mTagSize = 0;
    bool mfTagSizeSet = false;
    uint32_t mCountOverride = 0;
    bool mfCountSet = false;
};
