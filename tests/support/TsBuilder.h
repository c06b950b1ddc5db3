// Builds MPEG-2 transport streams (ISO/IEC 13818-1 2.4.3) for fixtures:
// packets of 188 bytes, or of 192 with a 4-byte time stamp in front; the
// program association and program map sections; PES packets cut over as many
// packets as they need, the last one padded with adaptation-field stuffing.
// Continuity counters run per PID unless a test sets one.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

// Lays out a transport stream packet by packet in one growing byte vector. Pat and Pmt fill a body
// that Section frames into a single packet, while Pes slices its input over as many as it takes;
// both routes end in Packet, which writes the header, adaptation field, payload and filler. Packet
// also advances the counter kept for each PID, so the order of calls decides the counters as well
// as the byte order.
struct TsStream {
    uint8_t mType;
    uint16_t mPID;
    std::vector<uint8_t> mDescriptors;
};

struct TsPacketForm {
    uint16_t mPID = 0;
    bool mfStart = false;  // payload_unit_start_indicator
    bool mfError = false;  // transport_error_indicator
    bool mfPayload = true;
    int mContinuity = -1;        // -1: the PID's next counter
    int mAdaptationLength = -1;  // -1: no adaptation field unless needed
    bool mfPCR = false;
    uint64_t mPCRBase = 0;          // 33-bit, 90 kHz
    std::vector<uint8_t> mPayload;  // at most what fits; the rest is stuffing
};

class TsBuilder {
  public:
    // Only a size of 192 puts the time stamp in front; with another value each packet is 188
    // bytes.
    explicit TsBuilder(uint32_t aPacketSize = 188, uint32_t aTimeStamp = 0x01020304)
        : mPacketSize(aPacketSize), mTimeStamp(aTimeStamp) {}

    TsBuilder& Packet(const TsPacketForm& aForm) {
        if (mPacketSize == 192)
            for (int i = 3; i >= 0; --i)
                mBytes.push_back(static_cast<uint8_t>(mTimeStamp >> (8 * i)));
        // A counter given in the form is written without advancing the PID's own sequence.
        uint8_t cc = aForm.mContinuity >= 0 ? static_cast<uint8_t>(aForm.mContinuity)
                                            : mCounters[aForm.mPID]++;
        // Wraps the 4-bit counter: after a packet with 15, the stored 16 becomes 0.
        mCounters[aForm.mPID] &= 15;
        std::vector<uint8_t> adaptation = Adaptation(aForm);
        bool hasAdaptation = !adaptation.empty();
        mBytes.push_back(0x47);
        mBytes.push_back(static_cast<uint8_t>(
            (aForm.mfError ? 0x80 : 0) | (aForm.mfStart ? 0x40 : 0) | ((aForm.mPID >> 8) & 0x1F)));
        mBytes.push_back(static_cast<uint8_t>(aForm.mPID));
        mBytes.push_back(static_cast<uint8_t>((hasAdaptation ? 0x20 : 0) |
                                              (aForm.mfPayload ? 0x10 : 0) | (cc & 15)));
        size_t start = mBytes.size();
        mBytes.insert(mBytes.end(), adaptation.begin(), adaptation.end());
        // The 4-byte header leaves 184 bytes for adaptation field and payload together. Payload
        // beyond that is dropped, and a shortfall is filled with 0xFF.
        for (uint8_t b : aForm.mPayload) {
            if (mBytes.size() - start >= 184) break;
            mBytes.push_back(b);
        }
        while (mBytes.size() - start < 184) mBytes.push_back(0xFF);
        return *this;
    }

    // Each pair is a program number and the PID of its map. The PID's top five bits share a byte
    // with three reserved bits set to 1, so program 1 on PID 0x100 becomes 00 01 E1 00.
    TsBuilder& Pat(const std::vector<std::pair<uint16_t, uint16_t>>& aPrograms,
                   uint8_t aPointer = 0) {
        std::vector<uint8_t> body = {0x00, 0x01, 0xC1, 0x00, 0x00};
        for (const auto& program : aPrograms) {
            body.push_back(static_cast<uint8_t>(program.first >> 8));
            body.push_back(static_cast<uint8_t>(program.first));
            body.push_back(static_cast<uint8_t>(0xE0 | program.second >> 8));
            body.push_back(static_cast<uint8_t>(program.second));
        }
        return Section(0, 0x00, body, aPointer);
    }

    // The body carries program number 1, so the Pat entry pointing at aPID has to use that number
    // to match.
    TsBuilder& Pmt(uint16_t aPID, uint16_t aPCRPID, const std::vector<TsStream>& aStreams,
                   const std::vector<uint8_t>& aProgramDescriptors = {}) {
        std::vector<uint8_t> body = {0x00,
                                     0x01,
                                     0xC1,
                                     0x00,
                                     0x00,
                                     static_cast<uint8_t>(0xE0 | aPCRPID >> 8),
                                     static_cast<uint8_t>(aPCRPID),
                                     static_cast<uint8_t>(0xF0 | aProgramDescriptors.size() >> 8),
                                     static_cast<uint8_t>(aProgramDescriptors.size())};
        body.insert(body.end(), aProgramDescriptors.begin(), aProgramDescriptors.end());
        for (const TsStream& stream : aStreams) {
            body.push_back(stream.mType);
            body.push_back(static_cast<uint8_t>(0xE0 | stream.mPID >> 8));
            body.push_back(static_cast<uint8_t>(stream.mPID));
            body.push_back(static_cast<uint8_t>(0xF0 | stream.mDescriptors.size() >> 8));
            body.push_back(static_cast<uint8_t>(stream.mDescriptors.size()));
            body.insert(body.end(), stream.mDescriptors.begin(), stream.mDescriptors.end());
        }
        return Section(aPID, 0x02, body);
    }

    // A section: pointer field, table_id, the length over aBody and a CRC
    // (not computed: the parser does not check it).
    TsBuilder& Section(uint16_t aPID, uint8_t aTableId, const std::vector<uint8_t>& aBody,
                       uint8_t aPointer = 0, int aLength = -1) {
        // The length counts the four CRC bytes too: a Pat with one program has a 9-byte body and a
        // length of 13. Setting aLength changes the field but not the bytes that follow.
        uint32_t length =
            aLength >= 0 ? static_cast<uint32_t>(aLength) : static_cast<uint32_t>(aBody.size() + 4);
        TsPacketForm form;
        form.mPID = aPID;
        form.mfStart = true;
        form.mPayload.push_back(aPointer);
        form.mPayload.insert(form.mPayload.end(), aPointer, 0xFF);
        form.mPayload.push_back(aTableId);
        form.mPayload.push_back(static_cast<uint8_t>(0xB0 | (length >> 8 & 3)));
        form.mPayload.push_back(static_cast<uint8_t>(length));
        form.mPayload.insert(form.mPayload.end(), aBody.begin(), aBody.end());
        for (int i = 0; i < 4; ++i) form.mPayload.push_back(0xEE);
        // One packet holds the whole section, so with a zero pointer the body can have at most 176
        // bytes before the end is cut.
        return Packet(form);
    }

    // A PES packet over as many packets as it needs; a PCR on the first when asked.
    TsBuilder& Pes(uint16_t aPID, const std::vector<uint8_t>& aPes, bool afPCR = false,
                   uint64_t aPCRBase = 0) {
        size_t at = 0;
        bool first = true;
        // The first pass runs even for an empty PES, giving one packet with the start flag and
        // only stuffing.
        while (at < aPes.size() || first) {
            TsPacketForm form;
            form.mPID = aPID;
            form.mfStart = first;
            form.mfPCR = first && afPCR;
            form.mPCRBase = aPCRBase;
            // A PCR takes an 8-byte adaptation field: length, flags and six PCR bytes.
            size_t room = 184 - (form.mfPCR ? 8 : 0);
            size_t take = aPes.size() - at < room ? aPes.size() - at : room;
            // The length byte itself uses one of the 184 bytes, hence 183. For 200 bytes without a
            // PCR, the first packet takes 184 and the second 16 with a length of 167: 1 + 167 + 16
            // = 184.
            if (take < room) form.mAdaptationLength = static_cast<int>(183 - take);
            form.mPayload.assign(aPes.begin() + static_cast<long>(at),
                                 aPes.begin() + static_cast<long>(at + take));
            Packet(form);
            at += take;
            first = false;
        }
        return *this;
    }

    TsBuilder& Raw(const std::vector<uint8_t>& aBytes) {
        mBytes.insert(mBytes.end(), aBytes.begin(), aBytes.end());
        return *this;
    }
    // Null packets (PID 0x1FFF) to make up a size.
    TsBuilder& Padding(size_t aPackets) {
        for (size_t i = 0; i < aPackets; ++i) {
            TsPacketForm form;
            form.mPID = 0x1FFF;
            Packet(form);
        }
        return *this;
    }

    const std::vector<uint8_t>& Get() const { return mBytes; }

  private:
    // An empty result means no adaptation field at all, whereas a length of 0 gives a lone length
    // byte, which Pes uses to fill a gap of one byte.
    static std::vector<uint8_t> Adaptation(const TsPacketForm& aForm) {
        int length = aForm.mAdaptationLength;
        if (length < 0 && aForm.mfPCR) length = 7;
        if (length < 0) return {};
        std::vector<uint8_t> field = {static_cast<uint8_t>(length)};
        if (length == 0) return field;
        field.push_back(aForm.mfPCR ? 0x10 : 0x00);
        if (aForm.mfPCR) {
            // The 33-bit base fills four bytes and the top bit of the fifth; 0x7E sets the six
            // reserved bits and leaves the extension 0. A base of 90000 gives 00 00 AF C8 7E 00.
            uint64_t base = aForm.mPCRBase;
            field.push_back(static_cast<uint8_t>(base >> 25));
            field.push_back(static_cast<uint8_t>(base >> 17));
            field.push_back(static_cast<uint8_t>(base >> 9));
            field.push_back(static_cast<uint8_t>(base >> 1));
            field.push_back(static_cast<uint8_t>((base & 1) << 7 | 0x7E));
            field.push_back(0x00);
        }
        while (field.size() < static_cast<size_t>(length) + 1) field.push_back(0xFF);
        return field;
    }

    uint32_t mPacketSize;
    uint32_t mTimeStamp;
    std::vector<uint8_t> mBytes;
    // Next counter for each PID; a PID not used before starts at 0.
    std::map<uint16_t, uint8_t> mCounters;
};
