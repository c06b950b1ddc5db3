// Builds PES packets (ISO/IEC 13818-1 2.4.3.6, ISO/IEC 11172-1 2.4.3.6) for
// fixtures: MPEG-2 headers with PTS/DTS, MPEG-1 headers with stuffing and
// STD buffer fields, and the packet length filled in unless a test sets one.
#pragma once

#include <cstdint>
#include <vector>

// The five bytes of a 33-bit time stamp behind a 4-bit prefix, marker bits set.
inline std::vector<uint8_t> PesStamp(uint32_t aPrefix, uint64_t aStamp) {
    return {static_cast<uint8_t>(aPrefix << 4 | ((aStamp >> 30) & 7) << 1 | 1),
            static_cast<uint8_t>(aStamp >> 22),
            static_cast<uint8_t>(((aStamp >> 15) & 0x7F) << 1 | 1),
            static_cast<uint8_t>(aStamp >> 7), static_cast<uint8_t>((aStamp & 0x7F) << 1 | 1)};
}

struct PesBuilder {
    uint8_t mStreamID = 0xE0;
    bool mfMPEG1 = false;
    bool mfPTS = false;
    uint64_t mPTS = 0;  // 33-bit, 90 kHz
    bool mfDTS = false;
    uint64_t mDTS = 0;
    bool mfAligned = false;
    uint32_t mStuffing = 0;          // MPEG-2: bytes after the optional fields; MPEG-1: 0xFF bytes
    bool mfSTD = false;              // MPEG-1 STD_buffer field
    int32_t mPacketLength = -1;      // -1: the real length; otherwise written as given
    int32_t mHeaderDataLength = -1;  // MPEG-2 PES_header_data_length, -1: the real one
    std::vector<uint8_t> mPayload;

    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> body = mfMPEG1 ? MPEG1Header() : MPEG2Header();
        body.insert(body.end(), mPayload.begin(), mPayload.end());
        uint32_t length = mPacketLength >= 0 ? static_cast<uint32_t>(mPacketLength)
                                             : static_cast<uint32_t>(body.size());
        std::vector<uint8_t> out = {
            0, 0, 1, mStreamID, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    // Bytes of the header (prefix included) in front of the payload.
    size_t HeaderSize() const { return Build().size() - mPayload.size(); }

  private:
    std::vector<uint8_t> MPEG2Header() const {
        std::vector<uint8_t> fields;
        if (mfPTS) {
            std::vector<uint8_t> pts = PesStamp(mfDTS ? 3 : 2, mPTS);
            fields.insert(fields.end(), pts.begin(), pts.end());
        }
        if (mfPTS && mfDTS) {
            std::vector<uint8_t> dts = PesStamp(1, mDTS);
            fields.insert(fields.end(), dts.begin(), dts.end());
        }
        fields.insert(fields.end(), mStuffing, 0xFF);
        uint8_t flags = static_cast<uint8_t>((mfPTS ? 0x80 : 0) | (mfPTS && mfDTS ? 0x40 : 0));
        uint32_t dataLength = mHeaderDataLength >= 0 ? static_cast<uint32_t>(mHeaderDataLength)
                                                     : static_cast<uint32_t>(fields.size());
        std::vector<uint8_t> out = {static_cast<uint8_t>(0x80 | (mfAligned ? 0x04 : 0)), flags,
                                    static_cast<uint8_t>(dataLength)};
        out.insert(out.end(), fields.begin(), fields.end());
        return out;
    }

    std::vector<uint8_t> MPEG1Header() const {
        std::vector<uint8_t> out(mStuffing, 0xFF);
        if (mfSTD) {
            out.push_back(0x60);  // '01', scale 1, size 0x000
            out.push_back(0x00);
        }
        if (!mfPTS) {
            out.push_back(0x0F);
            return out;
        }
        std::vector<uint8_t> pts = PesStamp(mfDTS ? 3 : 2, mPTS);
        out.insert(out.end(), pts.begin(), pts.end());
        if (mfDTS) {
            std::vector<uint8_t> dts = PesStamp(1, mDTS);
            out.insert(out.end(), dts.begin(), dts.end());
        }
        return out;
    }
};
