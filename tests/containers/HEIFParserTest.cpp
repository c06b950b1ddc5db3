/*
 * Builds small HEIF and AVIF files in memory, box by box, and checks the record HEIFParser makes
 * of them, its probe answers and its refusals. The helpers at the top each return one finished
 * box; Layout joins them into a file with one picture, an optional EXIF item and an optional
 * thumbnail, and each case changes a few Layout fields before Build lays out the bytes. Item 1 is
 * the picture, 2 the EXIF data and 3 the thumbnail throughout, and the references and locations
 * rely on those numbers. Real fixtures are used as well, cut at every length.
 */
#include <gtest/gtest.h>

#include "containers/heif/HEIFParser.h"
#include "frame/qvInfoKeys.h"
#include "image/qvIFD.h"
#include "tests/support/BoxBuilder.h"
#include "tests/support/FixtureTable.h"
#include "tests/support/ImageBuilders.h"
#include "tests/support/ParseHelpers.h"

namespace {

using box::Bytes;

// A new parser for each call keeps state from one input out of the next. With afReportSize false
// the same bytes are parsed as a source of unknown size.
std::unique_ptr<qvMediaInfo> ParseHEIF(const Bytes& aBytes, bool afReportSize = true) {
    HEIFParser parser(nullptr);
    return ParseBytes(parser, aBytes, afReportSize);
}

// A version 2 entry: item ID, protection index 0, the type, then a single zero byte that ends an
// empty name. aType is written as it stands, so it must be exactly four characters.
Bytes Infe(uint16_t aId, const std::string& aType) {
    ByteWriter w;
    w.BE16(aId).BE16(0).Text(aType).U8(0);
    return box::FullBox("infe", 2, 0, w.Get());
}

Bytes Iinf(const std::vector<Bytes>& aEntries) {
    ByteWriter w;
    w.BE16(static_cast<uint32_t>(aEntries.size())).Bytes(box::Cat(aEntries));
    return box::FullBox("iinf", 0, 0, w.Get());
}

// Version 0 of the box, which holds a 16-bit item ID.
Bytes Pitm(uint16_t aId) {
    return box::FullBox("pitm", 0, 0, ByteWriter().BE16(aId).Get());
}

Bytes Ispe(uint32_t aWidth, uint32_t aHeight) {
    return box::FullBox("ispe", 0, 0, ByteWriter().BE32(aWidth).BE32(aHeight).Get());
}

// The channel count comes first, then the bits of each channel: {8, 8, 8} is written as 3, 8, 8,
// 8, and the cases below expect the sum, 24, as the colour depth.
Bytes Pixi(std::initializer_list<uint8_t> aBits) {
    ByteWriter w;
    w.U8(static_cast<uint32_t>(aBits.size()));
    for (uint8_t bits : aBits) w.U8(bits);
    return box::FullBox("pixi", 0, 0, w.Get());
}

// One reference of aType from aFrom to aTo, for the "iref" box.
Bytes Reference(const std::string& aType, uint16_t aFrom, uint16_t aTo) {
    // The 1 is the number of targets. The IDs are 16 bits wide, which goes with the version 0
    // "iref" box that Build wraps around these.
    return box::Box(aType, ByteWriter().BE16(aFrom).BE16(1).BE16(aTo).Get());
}

struct Extent {
    uint16_t mId;
    uint16_t mMethod;  // 0 file, 1 idat
    uint32_t mOffset, mLength;
    // How often Iloc writes the same offset and length; the range is repeated, not split.
    uint16_t mExtents = 1;
};

// iloc version 1 with 4-byte offsets and lengths, no base offset.
Bytes Iloc(const std::vector<Extent>& aItems) {
    ByteWriter w;
    // Each half byte gives the size of a field: 4 for offsets, 4 for lengths, then 0 for the base
    // offset and 0 for the extent index, so neither of the last two is written below.
    w.U8(0x44).U8(0x00).BE16(static_cast<uint32_t>(aItems.size()));
    for (const Extent& e : aItems) {
        // The third value is the data reference index; 0 means that the data lies in this same
        // file.
        w.BE16(e.mId).BE16(e.mMethod).BE16(0).BE16(e.mExtents);
        for (uint16_t i = 0; i < e.mExtents; ++i) w.BE32(e.mOffset).BE32(e.mLength);
    }
    return box::FullBox("iloc", 1, 0, w.Get());
}

// An EXIF item's payload: the offset to the TIFF header, "Exif\0\0", TIFF.
Bytes ExifItem(uint16_t aOrientation) {
    TiffBuilder tiff(true);
    size_t ifd0 = tiff.Directory();
    size_t exif = tiff.Directory(false);
    tiff.Short(ifd0, qvTIFFTag_Orientation, aOrientation)
        .DirectoryPointer(ifd0, qvTIFFTag_ExifOffset, exif);
    tiff.Ascii(exif, qvTIFFTag_DateTimeOriginal, "2012:07:14 18:03:55");
    ByteWriter w;
    // The offset counts from the end of its own four bytes, so 6 steps over "Exif" and two zeros
    // to the TIFF header. The string needs its explicit length, as it would otherwise end at the
    // first zero.
    w.BE32(6).Text(std::string("Exif\0\0", 6)).Bytes(tiff.Build());
    return w.Get();
}

// A picture: item 1 of aType with the properties given, an EXIF item 2 and a
// JPEG thumbnail item 3 in "mdat" right after "meta" (their offsets fixed up
// once "meta" is laid out).
struct Layout {
    std::string mMajor = "heic";
    std::string mHandler = "pict";
    std::string mType = "hvc1";
    std::vector<Bytes> mProperties = {Ispe(4032, 3024), Pixi({8, 8, 8})};
    std::vector<uint8_t> mAssociations = {1, 2};
    bool mfExif = true;
    bool mfExifReference = true;
    bool mfThumbnail = true;
    uint16_t mExifExtents = 1;
    // Added only to the length that "iloc" states; the EXIF bytes in "mdat" stay as they are.
    int64_t mExifLengthDelta = 0;

    Bytes Build() const {
        Bytes exif = ExifItem(8);
        Bytes jpeg = {0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9};
        uint32_t metaSize = 0;
        Bytes file;
        // The offsets in "iloc" depend on the size of "meta", which contains "iloc". The first
        // pass runs with metaSize 0 just to measure the box; offsets have a fixed width, so the
        // second pass gets the same size with the right values. With 24 bytes of "ftyp" and 300 of
        // "meta", the "mdat" payload starts at 24 + 300 + 8 = 332.
        for (int pass = 0; pass < 2; ++pass) {
            Bytes ftyp = box::Ftyp(mMajor, {"mif1", "miaf"});
            uint32_t mdat = static_cast<uint32_t>(ftyp.size()) + metaSize + 8;
            std::vector<Bytes> infe = {Infe(1, mType)};
            // The picture itself is the four zero bytes at the start of "mdat", which is why the
            // EXIF data starts at mdat + 4.
            std::vector<Extent> extents = {{1, 0, mdat, 4}};
            std::vector<Bytes> refs;
            if (mfExif) {
                infe.push_back(Infe(2, "Exif"));
                extents.push_back({2, 0, mdat + 4,
                                   static_cast<uint32_t>(exif.size() + mExifLengthDelta),
                                   mExifExtents});
                if (mfExifReference) refs.push_back(Reference("cdsc", 2, 1));
            }
            if (mfThumbnail) {
                infe.push_back(Infe(3, "jpeg"));
                // Uses the real EXIF size, without mExifLengthDelta. The EXIF bytes are put in
                // "mdat" even when mfExif is false, so this offset holds for every layout.
                extents.push_back({3, 0, mdat + 4 + static_cast<uint32_t>(exif.size()),
                                   static_cast<uint32_t>(jpeg.size())});
                refs.push_back(Reference("thmb", 3, 1));
            }
            Bytes iprp = box::Box(
                "iprp", box::Cat({box::Box("ipco", box::Cat(mProperties)), IpmaOf(mAssociations)}));
            std::vector<Bytes> children = {box::Hdlr(mHandler), Pitm(1), Iloc(extents), Iinf(infe),
                                           iprp};
            if (!refs.empty()) children.push_back(box::FullBox("iref", 0, 0, box::Cat(refs)));
            Bytes meta = box::FullBox("meta", 0, 0, box::Cat(children));
            metaSize = static_cast<uint32_t>(meta.size());
            file =
                box::Cat({ftyp, meta, box::Box("mdat", box::Cat({Bytes{0, 0, 0, 0}, exif, jpeg}))});
        }
        return file;
    }
    // Item 1's associations: property indexes counting from 1.
    static Bytes IpmaOf(const std::vector<uint8_t>& aIndexes) {
        ByteWriter w;
        // Version 0 with flags 0: one entry, for item 1, with one byte for each association. The
        // top bit of that byte marks a property as essential, so indexes must stay below 128.
        w.BE32(1).BE16(1).U8(static_cast<uint32_t>(aIndexes.size()));
        for (uint8_t index : aIndexes) w.U8(index);
        return box::FullBox("ipma", 0, 0, w.Get());
    }
};

// No prefix of a real file places the picture past the bytes it holds.
TEST(HEIFParser, EveryPrefixOfTheRealFiles) {
    size_t files = 0;
    for (const Fixture& fixture : FixturesOf("HEIF")) {
        SCOPED_TRACE(fixture.mPath);
        ++files;
        const Bytes& bytes = fixture.mBytes;
        for (size_t size = 0; size < bytes.size(); ++size) {
            Bytes prefix(bytes.begin(), bytes.begin() + size);
            std::unique_ptr<qvMediaInfo> cut = ParseHEIF(prefix);
            if (cut && cut->mPictureSize) {
                EXPECT_LE(cut->mPictureOffset + cut->mPictureSize, size);
            }
        }
    }
    // Without this, an empty fixture list would let the loop pass having checked nothing.
    EXPECT_GE(files, 8u);
}

TEST(HEIFParser, BuiltLayouts) {
    struct Case {
        const char* mName;
        Layout mLayout;
        bool mfRecord;
        int64_t mWidth;  // -1: none
        uint32_t mDepth;
        // -1 means that no rotation is written, which differs from a written 0.
        int64_t mRotation;
        uint32_t mOrientation;
        bool mfJpegThumbnail;
    };
    // Starts from the complete layout and applies one change, so each case differs from "complete"
    // only in what it names.
    auto with = [](auto aChange) {
        Layout layout;
        aChange(layout);
        return layout;
    };
    const Case cases[] = {
        {"complete", Layout(), true, 4032, 24, 0, 8, true},
        {"irot 3: 90 clockwise", with([](Layout& l) {
             // "irot" counts quarter turns anticlockwise: 3 of them make 270 degrees, the same as
             // 90 clockwise. The box becomes the third property and has no effect until index 3 is
             // associated too.
             l.mProperties.push_back(box::Box("irot", {3}));
             l.mAssociations.push_back(3);
         }),
         true, 4032, 24, 90, 8, true},
        {"irot and imir", with([](Layout& l) {
             l.mProperties.push_back(box::Box("irot", {1}));
             l.mProperties.push_back(box::Box("imir", {1}));
             l.mAssociations = {1, 2, 3, 4};
         }),
         true, 4032, 24, -1, 8, true},
        {"properties not associated", with([](Layout& l) { l.mAssociations = {}; }), true, -1, 0, 0,
         8, true},
        {"association past the properties", with([](Layout& l) {
             // Index 9 names no property. Index 1 still gives the width, but "pixi" is no longer
             // associated, so the depth drops to 0.
             l.mAssociations = {1, 9};
         }),
         true, 4032, 0, 0, 8, true},
        {"zero width", with([](Layout& l) { l.mProperties[0] = Ispe(0, 10); }), true, -1, 24, 0, 8,
         true},
        {"grey", with([](Layout& l) { l.mProperties[1] = Pixi({10}); }), true, 4032, 10, 0, 8,
         true},
        {"AVIF item", with([](Layout& l) {
             l.mType = "av01";
             l.mMajor = "avif";
         }),
         true, 4032, 24, 0, 8, true},
        {"EXIF without its reference", with([](Layout& l) { l.mfExifReference = false; }), true,
         4032, 24, 0, 8, true},
        {"EXIF in two extents", with([](Layout& l) { l.mExifExtents = 2; }), true, 4032, 24, 0, 0,
         true},
        {"EXIF longer than the file", with([](Layout& l) { l.mExifLengthDelta = 100000; }), true,
         4032, 24, 0, 0, true},
        // The first directory is whole; the date's data is cut off.
        {"EXIF cut short", with([](Layout& l) { l.mExifLengthDelta = -30; }), true, 4032, 24, 0, 8,
         true},
        {"no thumbnail", with([](Layout& l) { l.mfThumbnail = false; }), true, 4032, 24, 0, 8,
         false},
        {"not a picture handler", with([](Layout& l) { l.mHandler = "vide"; }), false, -1, 0, 0, 0,
         false},
        {"isom, with mif1 compatible", with([](Layout& l) { l.mMajor = "isom"; }), true, 4032, 24,
         0, 8, true},
    };
    for (bool fReportSize : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.mName) + (fReportSize ? "" : ", size unknown"));
            Bytes bytes = c.mLayout.Build();
            std::unique_ptr<qvMediaInfo> info = ParseHEIF(bytes, fReportSize);
            ASSERT_EQ(info != nullptr, c.mfRecord);
            if (!info) continue;
            // 999 is a value that no case uses, so a missing key can be told from a stored 0:
            // "zero width" must leave the key out, not write 0.
            EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 999), c.mWidth < 0 ? 999 : c.mWidth);
            EXPECT_EQ(info->GetUInt32(kqvInfo_ColorDepth, 0), c.mDepth);
            EXPECT_EQ(info->GetUInt32(kqvInfo_Rotation, 999), c.mRotation < 0 ? 999 : c.mRotation);
            EXPECT_EQ(info->GetUInt32(kqvInfo_Orientation, 0), c.mOrientation);
            EXPECT_EQ(info->mPictureSize, c.mfJpegThumbnail ? 7u : 0u);
            if (c.mfJpegThumbnail) {
                EXPECT_EQ(info->mPictureMimeType, "image/jpeg");
                // Keeps the two reads below inside the buffer; they check that the offset hits the
                // first and last byte of the seven-byte JPEG.
                ASSERT_LE(info->mPictureOffset + 7, bytes.size());
                EXPECT_EQ(bytes[info->mPictureOffset], 0xFF);
                EXPECT_EQ(bytes[info->mPictureOffset + 6], 0xD9);
            }
        }
    }
}

TEST(HEIFParser, Rejects) {
    Bytes good = Layout().Build();
    // Must name the same brands as Layout::Build, since this length is used to find where "meta"
    // starts in the good file.
    const long kFtyp = static_cast<long>(box::Ftyp("heic", {"mif1", "miaf"}).size());
    Bytes mp4 = box::Cat({box::Ftyp("isom", {"mp42"}), Bytes(good.begin() + kFtyp, good.end())});
    Bytes noMeta = box::Cat({box::Ftyp("heic", {"mif1"}), box::Box("mdat", Bytes(40, 0))});
    Bytes metaFirst(good.begin() + kFtyp, good.end());
    Bytes metaPastTheFile = good;
    metaPastTheFile[kFtyp + 1] = 0x7F;  // the meta box claims 2 GiB
    Bytes freeBoxes = box::Ftyp("heic");
    // The same "meta" parses when it follows "ftyp" directly; behind twenty empty boxes no record
    // is expected.
    for (int i = 0; i < 20; ++i) freeBoxes = box::Cat({freeBoxes, box::Box("free", {})});
    freeBoxes = box::Cat({freeBoxes, Bytes(good.begin() + kFtyp, good.end())});
    for (const Bytes& bytes : {mp4, noMeta, metaFirst, metaPastTheFile, freeBoxes}) {
        for (bool fReportSize : {true, false}) EXPECT_FALSE(ParseHEIF(bytes, fReportSize));
    }
    auto probe = [](const Bytes& aBytes) {
        return HEIFParser::Probe(qvByteCursor(aBytes.data(), aBytes.size()), aBytes.size());
    };
    EXPECT_EQ(probe(good), kqvProbe_Yes);
    EXPECT_EQ(probe(box::Cat({box::Ftyp("avif"), Bytes(8, 0)})), kqvProbe_Yes);
    // A known brand in the compatible list is enough, even under a major brand that is not a
    // picture's.
    EXPECT_EQ(probe(box::Cat({box::Ftyp("isom", {"avif"}), Bytes(8, 0)})), kqvProbe_Yes);
    EXPECT_EQ(probe(mp4), kqvProbe_No);
    EXPECT_EQ(probe(metaFirst), kqvProbe_No);
    // Twenty bytes end inside "ftyp", before its last brand, so the probe can only ask for more.
    EXPECT_EQ(probe(Bytes(good.begin(), good.begin() + 20)), kqvProbe_Maybe);
    HEIFParser parser(nullptr);
    EXPECT_EQ(parser.GetDLNAInfo(), "image/heic:*,image/avif:*,image/heif:*");
    EXPECT_TRUE(parser.MayHavePicture());
}

}  // namespace
