// Builds ISO base media boxes for fixtures. Sizes are right by default, so a
// wrong size is always written on purpose (Raw / patching the bytes).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/ByteWriter.h"

namespace box {

using Bytes = std::vector<uint8_t>;

// Functions here return finished byte vectors, so a fixture is assembled from the inside out. A
// ByteWriter collects the payload fields, Box puts the size and type in front, and the result goes
// into the payload of its parent, with Cat joining siblings. FullBox adds version and flags and
// then hands over to Box. A child is complete before its parent measures it, so no size has to be
// patched later, and calls share no state.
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

inline Bytes Box(const std::string& aType, const Bytes& aPayload) {
    ByteWriter w;
    // The 8 covers the size field and a four-character type, so aType must have exactly four
    // characters for the size to be right. A 5-byte payload gives 13.
    w.BE32(static_cast<uint32_t>(aPayload.size() + 8)).Text(aType).Bytes(aPayload);
    return w.Get();
}

// A box with the 64-bit size form.
inline Bytes LargeBox(const std::string& aType, const Bytes& aPayload) {
    ByteWriter w;
    // A 32-bit size of 1 tells the reader that the real size follows the type. The header is then
    // 4 + 4 + 8 = 16 bytes, so a 5-byte payload gives 21.
    w.BE32(1).Text(aType).BE64(aPayload.size() + 16).Bytes(aPayload);
    return w.Get();
}

inline Bytes FullBox(const std::string& aType, uint8_t aVersion, uint32_t aFlags,
                     const Bytes& aPayload) {
    ByteWriter w;
    // Version and flags are written as part of the payload, so Box counts their 4 bytes: an empty
    // body gives a 12-byte box.
    w.U8(aVersion).BE24(aFlags).Bytes(aPayload);
    return Box(aType, w.Get());
}

inline Bytes Ftyp(const std::string& aMajor, std::initializer_list<std::string> aCompatible = {}) {
    ByteWriter w;
    w.Text(aMajor).BE32(0);
    for (const std::string& brand : aCompatible) w.Text(brand);
    return Box("ftyp", w.Get());
}

inline Bytes Mvhd(uint32_t aTimeScale, uint32_t aDuration) {
    ByteWriter w;
    w.BE32(0).BE32(0).BE32(aTimeScale).BE32(aDuration).BE32(0x00010000).BE16(0x0100).Fill(10);
    // The version 0 body comes to 96 bytes, 108 with the full box header. A changed fill would
    // shift the fields behind it.
    w.Fill(36).Fill(24).BE32(2);
    return FullBox("mvhd", 0, 0, w.Get());
}

// Track header; width and height in whole pixels (written as 16.16).
inline Bytes Tkhd(uint32_t aId, uint32_t aDuration, uint32_t aWidth = 0, uint32_t aHeight = 0) {
    ByteWriter w;
    w.BE32(0).BE32(0).BE32(aId).BE32(0).BE32(aDuration).Fill(8).BE16(0).BE16(0).BE16(0).BE16(0);
    // The shift keeps only the low 16 bits of each dimension, so they must stay below 65536: 1920
    // becomes 0x07800000.
    w.Fill(36).BE32(aWidth << 16).BE32(aHeight << 16);
    return FullBox("tkhd", 0, 7, w.Get());
}

inline Bytes Mdhd(uint32_t aTimeScale, uint32_t aDuration) {
    ByteWriter w;
    w.BE32(0).BE32(0).BE32(aTimeScale).BE32(aDuration).BE16(0x55C4).BE16(0);
    return FullBox("mdhd", 0, 0, w.Get());
}

inline Bytes Hdlr(const std::string& aHandler) {
    ByteWriter w;
    // The last zero byte is an empty, null-terminated handler name.
    w.BE32(0).Text(aHandler).Fill(12).U8(0);
    return FullBox("hdlr", 0, 0, w.Get());
}

inline Bytes AudioEntry(const std::string& aFormat, uint16_t aChannels, uint32_t aRate,
                        const Bytes& aChildren = {}, uint16_t aSampleSize = 16) {
    ByteWriter w;
    w.Fill(6).BE16(1).BE16(0).BE16(0).BE32(0).BE16(aChannels).BE16(aSampleSize).BE16(0).BE16(0);
    // The rate is 16.16 as well, so only values below 65536 survive: 96000 would be written as
    // 30464. Child boxes must start right here, 28 bytes into the payload.
    w.BE32(aRate << 16).Bytes(aChildren);
    return Box(aFormat, w.Get());
}

inline Bytes VisualEntry(const std::string& aFormat, uint16_t aWidth, uint16_t aHeight,
                         const Bytes& aChildren = {}) {
    ByteWriter w;
    w.Fill(6).BE16(1).Fill(16).BE16(aWidth).BE16(aHeight).BE32(0x00480000).BE32(0x00480000);
    // The fixed fields end after 78 bytes, which is where a reader looks for the first child box.
    w.BE32(0).BE16(1).Fill(32).BE16(24).BE16(0xFFFF).Bytes(aChildren);
    return Box(aFormat, w.Get());
}

// A descriptor of ISO/IEC 14496-1 with a one-byte length (bodies under 128 bytes).
inline Bytes Descriptor(uint8_t aTag, const Bytes& aBody) {
    // From 128 on, the top bit of the length byte would mean that another length byte follows, and
    // the reader would take body bytes for it.
    Bytes out{aTag, static_cast<uint8_t>(aBody.size())};
    out.insert(out.end(), aBody.begin(), aBody.end());
    return out;
}

// Descriptors are nested from the inside out: 0x05 inside 0x04, then 0x04 and 0x06 side by side
// inside 0x03. The outermost body is 23 bytes plus aDecoderInfo, so the one-byte lengths hold for
// up to 104 bytes of decoder info.
inline Bytes Esds(uint8_t anObjectType, uint32_t aMaxBitrate, uint32_t anAvgBitrate,
                  const Bytes& aDecoderInfo) {
    ByteWriter config;
    config.U8(anObjectType).U8(0x15).BE24(0).BE32(aMaxBitrate).BE32(anAvgBitrate);
    config.Bytes(Descriptor(0x05, aDecoderInfo));
    ByteWriter es;
    es.BE16(1).U8(0).Bytes(Descriptor(0x04, config.Get())).Bytes(Descriptor(0x06, {0x02}));
    return FullBox("esds", 0, 0, Descriptor(0x03, es.Get()));
}

inline Bytes AvcC(uint8_t aProfile, uint8_t aLevel) {
    // No parameter sets follow: the low five bits of 0xE0 and the last byte are both counts of
    // zero.
    return Box("avcC", {1, aProfile, 0, aLevel, 0xFF, 0xE0, 0x00});
}

inline Bytes Sinf(const std::string& anOriginalFormat, const std::string& aScheme) {
    ByteWriter frma, schm;
    frma.Text(anOriginalFormat);
    schm.Text(aScheme).BE32(0x00010000);
    return Box("sinf", Cat({Box("frma", frma.Get()), FullBox("schm", 0, 0, schm.Get())}));
}

inline Bytes Stsd(std::initializer_list<Bytes> anEntries) {
    ByteWriter w;
    // The count comes from the list itself, so it matches the entries written; an empty list gives
    // a count of 0.
    w.BE32(static_cast<uint32_t>(anEntries.size()));
    for (const Bytes& entry : anEntries) w.Bytes(entry);
    return FullBox("stsd", 0, 0, w.Get());
}

// Sample sizes: one size for all samples when aSizes is empty.
inline Bytes Stsz(uint32_t aConstantSize, uint32_t aCount,
                  const std::vector<uint32_t>& aSizes = {}) {
    ByteWriter w;
    // aCount is written as given, so a caller passing aSizes must make it equal their number and
    // set aConstantSize to 0, or a reader will not use the table.
    w.BE32(aConstantSize).BE32(aCount);
    for (uint32_t size : aSizes) w.BE32(size);
    return FullBox("stsz", 0, 0, w.Get());
}

// aDuration counts in the movie's time scale and aMediaDuration in aMediaScale. Two seconds are
// 2000 and 96000 for scales of 1000 and 48000.
inline Bytes Trak(uint32_t anId, const std::string& aHandler, uint32_t aDuration,
                  uint32_t aMediaScale, uint32_t aMediaDuration, const Bytes& aStsd,
                  const Bytes& aStsz, uint32_t aWidth = 0, uint32_t aHeight = 0) {
    Bytes stbl = Box("stbl", Cat({aStsd, aStsz}));
    Bytes minf = Box("minf", stbl);
    Bytes mdia = Box("mdia", Cat({Mdhd(aMediaScale, aMediaDuration), Hdlr(aHandler), minf}));
    return Box("trak", Cat({Tkhd(anId, aDuration, aWidth, aHeight), mdia}));
}

inline Bytes Mehd(uint32_t aDuration) {
    ByteWriter w;
    w.BE32(aDuration);
    return FullBox("mehd", 0, 0, w.Get());
}

inline Bytes Trex(uint32_t aTrackId, uint32_t aDefaultDuration) {
    ByteWriter w;
    w.BE32(aTrackId).BE32(1).BE32(aDefaultDuration).BE32(0).BE32(0);
    return FullBox("trex", 0, 0, w.Get());
}

// Track fragment header; a default duration of 0 writes none.
inline Bytes Tfhd(uint32_t aTrackId, uint32_t aDefaultDuration) {
    ByteWriter w;
    w.BE32(aTrackId);
    if (aDefaultDuration) w.BE32(aDefaultDuration);
    // Flag 0x000008 announces the duration field, so it must be set exactly when the field is
    // written; otherwise the reader misplaces what follows.
    return FullBox("tfhd", 0, aDefaultDuration ? 0x020008 : 0x020000, w.Get());
}

// A run of aCount samples; with aDurations, one duration per sample.
inline Bytes Trun(uint32_t aCount, const std::vector<uint32_t>& aDurations = {}) {
    ByteWriter w;
    w.BE32(aCount).BE32(0);
    for (uint32_t duration : aDurations) w.BE32(duration);
    // The data offset is written as 0 in both cases, hence 0x000001 in both. 0x000100 adds a
    // duration per sample, and aDurations then needs aCount entries.
    return FullBox("trun", 0, aDurations.empty() ? 0x000001 : 0x000101, w.Get());
}

// An ilst item holding one "data" box of the given type indicator.
inline Bytes Item(const std::string& aType, uint32_t aDataType, const Bytes& aValue) {
    ByteWriter data;
    data.BE32(aDataType).BE32(0).Bytes(aValue);
    return Box(aType, Box("data", data.Get()));
}

inline Bytes TextValue(const std::string& aText) {
    // No terminator is added, as the enclosing box's size gives the length.
    return Bytes(aText.begin(), aText.end());
}

inline Bytes Udta(const Bytes& anItems) {
    // anItems holds the Item boxes already joined; the handler comes before the list inside the
    // full box "meta".
    return Box("udta", FullBox("meta", 0, 0, Cat({Hdlr("mdir"), Box("ilst", anItems)})));
}

}  // namespace box
