// Takes the elementary-stream bytes of one stream out of a small real
// transport or program stream, the way a demultiplexer hands them to an
// elementary-stream parser, so the parsers can be fed real muxers' output.
// For well-formed fixtures only: it checks no more than it must to stay in
// the buffer.
#pragma once

#include <cstdint>
#include <vector>

// The PES payloads of aPid, packet after packet (188-byte packets, or 192
// with a 4-byte time stamp first).
inline std::vector<uint8_t> TsPesPayload(const std::vector<uint8_t>& aTs, size_t aPacketSize,
                                         uint32_t aPid) {
    std::vector<uint8_t> out;
    size_t skip = aPacketSize - 188;
    for (size_t at = 0; at + aPacketSize <= aTs.size(); at += aPacketSize) {
        const uint8_t* p = aTs.data() + at + skip;
        if (p[0] != 0x47 || (((p[1] & 0x1Fu) << 8) | p[2]) != aPid) continue;
        size_t offset = 4;
        if (p[3] & 0x20) offset += 1 + p[4];
        if (!(p[3] & 0x10) || offset >= 188) continue;
        if (p[1] & 0x40) offset += 9 + p[offset + 8];  // PES header
        if (offset < 188) out.insert(out.end(), p + offset, p + 188);
    }
    return out;
}

// The payloads of private stream 1 sub-stream aSubId after the sub-stream id
// byte, from an MPEG-2 program stream.
inline std::vector<uint8_t> PsPrivateStream1(const std::vector<uint8_t>& aPs, uint8_t aSubId) {
    std::vector<uint8_t> out;
    size_t at = 0;
    while (at + 6 <= aPs.size()) {
        if (aPs[at] != 0 || aPs[at + 1] != 0 || aPs[at + 2] != 1) {
            ++at;
            continue;
        }
        uint8_t id = aPs[at + 3];
        if (id == 0xBA) {  // MPEG-2 pack header and its stuffing
            at += 14 + (at + 13 < aPs.size() ? (aPs[at + 13] & 7u) : 0);
            continue;
        }
        if (id == 0xB9) break;
        size_t length = (static_cast<size_t>(aPs[at + 4]) << 8) | aPs[at + 5];
        size_t end = at + 6 + length;
        if (end > aPs.size()) break;
        if (id == 0xBD && at + 9 <= end) {
            size_t payload = at + 9 + aPs[at + 8];
            if (payload < end && aPs[payload] == aSubId)
                out.insert(out.end(), aPs.begin() + payload + 1, aPs.begin() + end);
        }
        at = end;
    }
    return out;
}
