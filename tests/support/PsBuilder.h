// Builds MPEG program streams (ISO/IEC 13818-1 2.5.3, ISO/IEC 11172-1 2.4.3)
// for fixtures: pack headers with stuffing, system headers, PES packets (see
// PesBuilder), private stream 1 packets with a DVD-Video sub-stream id,
// padding packets and the program end code, appended in the order called.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tests/support/PesBuilder.h"

class PsBuilder {
  public:
    static constexpr uint32_t kPackSize = 14;
    static constexpr uint32_t kPaddingMin = 6;
    static constexpr uint32_t kPaddingMax = 0xFFFF + 6;

    // An MPEG-2 pack header: SCR (90 kHz base, extension 0), mux rate,
    // aStuffing (0-7) bytes of 0xFF.
    PsBuilder& Pack(uint64_t aScr = 0, uint32_t aStuffing = 0, uint32_t aMuxRate = 25200) {
        Put({0, 0, 1, 0xBA});
        Put({static_cast<uint8_t>(0x44 | ((aScr >> 30) & 7) << 3 | ((aScr >> 28) & 3)),
             static_cast<uint8_t>(aScr >> 20),
             static_cast<uint8_t>(((aScr >> 15) & 0x1F) << 3 | 0x04 | ((aScr >> 13) & 3)),
             static_cast<uint8_t>(aScr >> 5), static_cast<uint8_t>((aScr & 0x1F) << 3 | 0x04),
             0x01});  // SCR extension 0, marker
        Put({static_cast<uint8_t>(aMuxRate >> 14), static_cast<uint8_t>(aMuxRate >> 6),
             static_cast<uint8_t>((aMuxRate & 0x3F) << 2 | 0x03),
             static_cast<uint8_t>(0xF8 | (aStuffing & 7))});
        mBytes.insert(mBytes.end(), aStuffing & 7, 0xFF);
        return *this;
    }

    // An MPEG-1 pack header (12 bytes).
    PsBuilder& Mpeg1Pack(uint64_t aScr = 0) {
        std::vector<uint8_t> scr = PesStamp(2, aScr);
        Put({0, 0, 1, 0xBA});
        Put(scr);
        Put({0x80, 0x00, 0x01});  // mux rate 0, markers
        return *this;
    }

    // A system header listing aStreamIds, each with a P-STD buffer bound.
    PsBuilder& SystemHeader(const std::vector<uint8_t>& aStreamIds) {
        std::vector<uint8_t> body = {0x80, 0x00, 0x01, 0x04, 0xE1, 0xFF};
        for (uint8_t id : aStreamIds) {
            body.push_back(id);
            body.push_back(0xE0);
            body.push_back(0xE8);
        }
        Put({0, 0, 1, 0xBB, static_cast<uint8_t>(body.size() >> 8),
             static_cast<uint8_t>(body.size())});
        Put(body);
        return *this;
    }

    PsBuilder& Pes(const PesBuilder& aPes) {
        Put(aPes.Build());
        return *this;
    }

    // An MPEG-2 PES packet of aStreamId with a PTS when aPts is not negative.
    PsBuilder& Pes(uint8_t aStreamId, const std::vector<uint8_t>& aPayload, int64_t aPts = -1) {
        return Pes(MakePes(aStreamId, aPayload, aPts));
    }

    // A private stream 1 packet: the sub-stream id, aHeader (a DVD audio
    // header: frame count, first access unit pointer...) and aData.
    PsBuilder& Private1(uint8_t aSubStream, const std::vector<uint8_t>& aHeader,
                        const std::vector<uint8_t>& aData, int64_t aPts = -1) {
        std::vector<uint8_t> payload = {aSubStream};
        payload.insert(payload.end(), aHeader.begin(), aHeader.end());
        payload.insert(payload.end(), aData.begin(), aData.end());
        return Pes(0xBD, payload, aPts);
    }

    // One padding packet of aSize bytes in all (6 to 65541).
    PsBuilder& Padding(uint32_t aSize) {
        if (aSize < kPaddingMin || aSize > kPaddingMax) throw std::invalid_argument("padding size");
        uint32_t length = aSize - 6;
        Put({0, 0, 1, 0xBE, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
        mBytes.insert(mBytes.end(), length, 0xFF);
        return *this;
    }

    // Padding packets up to aOffset; a gap of 1 to 5 bytes cannot be filled.
    PsBuilder& PadTo(size_t anOffset) {
        if (anOffset < mBytes.size()) throw std::invalid_argument("past the offset");
        while (mBytes.size() < anOffset) {
            size_t gap = anOffset - mBytes.size();
            if (gap < kPaddingMin) throw std::invalid_argument("gap below a padding packet");
            size_t size = gap;
            // Leave a gap a padding packet can fill.
            if (size > kPaddingMax)
                size = gap - kPaddingMax < kPaddingMin ? kPaddingMax - 16 : kPaddingMax;
            Padding(static_cast<uint32_t>(size));
        }
        return *this;
    }

    PsBuilder& EndCode() {
        Put({0, 0, 1, 0xB9});
        return *this;
    }

    PsBuilder& Raw(const std::vector<uint8_t>& aBytes) {
        Put(aBytes);
        return *this;
    }

    size_t Size() const { return mBytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return mBytes; }

    static PesBuilder MakePes(uint8_t aStreamId, const std::vector<uint8_t>& aPayload,
                              int64_t aPts = -1) {
        PesBuilder pes;
        pes.mStreamID = aStreamId;
        pes.mPayload = aPayload;
        pes.mfPTS = aPts >= 0;
        pes.mPTS = aPts >= 0 ? static_cast<uint64_t>(aPts) : 0;
        return pes;
    }

  private:
    void Put(const std::vector<uint8_t>& aBytes) {
        mBytes.insert(mBytes.end(), aBytes.begin(), aBytes.end());
    }

    std::vector<uint8_t> mBytes;
};
