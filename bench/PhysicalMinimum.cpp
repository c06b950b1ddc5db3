#include "bench/PhysicalMinimum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace {

// Caps on the walks, so that a damaged file costs a bounded scan.
constexpr int kMaxElements = 1000000;
constexpr int kMaxDepth = 8;
constexpr uint64_t kHeadScan = 64ull * 1024 * 1024;  // TS, PS: how far the head is sought
constexpr uint64_t kTailScan = 16ull * 1024 * 1024;  // TS, PS, Ogg: how far back the tail
constexpr uint64_t kNoSize = ~0ull;

class File {
  public:
    explicit File(const std::string& aPath) : mFd(open(aPath.c_str(), O_RDONLY)) {
        struct stat st;
        if (mFd >= 0 && fstat(mFd, &st) == 0) mSize = static_cast<uint64_t>(st.st_size);
    }
    ~File() {
        if (mFd >= 0) close(mFd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Ok() const { return mFd >= 0; }
    uint64_t Size() const { return mSize; }

    // Up to aCount bytes at aOffset; fewer at the end of the file.
    std::vector<uint8_t> Read(uint64_t aOffset, size_t aCount) const {
        std::vector<uint8_t> bytes(aCount);
        size_t got = 0;
        while (got < aCount) {
            ssize_t n =
                pread(mFd, bytes.data() + got, aCount - got, static_cast<off_t>(aOffset + got));
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
        return bytes;
    }

  private:
    int mFd;
    uint64_t mSize = 0;
};

uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint64_t Be64(const uint8_t* p) {
    return (uint64_t(Be32(p)) << 32) | Be32(p + 4);
}
uint32_t Le32(const uint8_t* p) {
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t Le64(const uint8_t* p) {
    return Le32(p) | (uint64_t(Le32(p + 4)) << 32);
}
bool Is(const uint8_t* p, const char* aText) {
    return std::memcmp(p, aText, std::strlen(aText)) == 0;
}

// ISO base media: the box headers on the top level, ftyp, and moov less the
// tables that only locate samples; a cover's data counts its first 16 bytes.
double Mp4Boxes(const File& aFile, uint64_t aStart, uint64_t aEnd, int aDepth, bool afCover) {
    static const std::set<std::string> kContainers = {"moov", "trak", "mdia", "minf", "stbl",
                                                      "edts", "dinf", "udta", "meta", "ilst"};
    static const std::set<std::string> kLocators = {"stco", "co64", "stsc", "stss", "ctts", "sdtp",
                                                    "sgpd", "sbgp", "subs", "saiz", "saio", "stps"};
    double total = 0;
    uint64_t at = aStart;
    for (int n = 0; n < kMaxElements && at + 8 <= aEnd; ++n) {
        std::vector<uint8_t> head = aFile.Read(at, 16);
        if (head.size() < 8) break;
        uint64_t size = Be32(head.data());
        std::string type(reinterpret_cast<const char*>(head.data() + 4), 4);
        uint64_t header = 8;
        if (size == 1 && head.size() == 16) {
            size = Be64(head.data() + 8);
            header = 16;
        } else if (size == 0) {
            size = aEnd - at;
        }
        if (size < header || size > aEnd - at) break;
        if (aDepth == 0 && type == "ftyp") {
            total += static_cast<double>(size);
        } else if (aDepth == 0 && type != "moov") {
            total += static_cast<double>(header);
        } else if (afCover && type == "data") {
            total += static_cast<double>(std::min<uint64_t>(size, 16));
        } else if (kLocators.count(type)) {
            total += static_cast<double>(header);
        } else if (kContainers.count(type) && aDepth < kMaxDepth) {
            uint64_t body = at + header;
            // ISO meta is a full box: version and flags before its children.
            if (type == "meta" && head.size() >= 16 && Be32(head.data() + 8) == 0) body += 4;
            total += static_cast<double>(body - at) +
                     Mp4Boxes(aFile, body, at + size, aDepth + 1, false);
        } else if (type == "covr" && aDepth < kMaxDepth) {
            total += static_cast<double>(header) +
                     Mp4Boxes(aFile, at + header, at + size, aDepth + 1, true);
        } else {
            total += static_cast<double>(size);
        }
        at += size;
    }
    return total;
}

double Mp4Minimum(const File& aFile) {
    return Mp4Boxes(aFile, 0, aFile.Size(), 0, false);
}

// EBML: an element ID keeps its length marker; a size loses it (all ones:
// unknown). False when the bytes are no element.
bool EbmlElement(const File& aFile, uint64_t aAt, uint32_t& aId, uint64_t& aSize,
                 uint64_t& aHeader) {
    std::vector<uint8_t> b = aFile.Read(aAt, 12);
    if (b.empty() || b[0] == 0) return false;
    int idLength = 1;
    while (idLength <= 4 && !(b[0] & (0x80 >> (idLength - 1)))) ++idLength;
    if (idLength > 4 || b.size() < size_t(idLength) + 1) return false;
    aId = 0;
    for (int i = 0; i < idLength; ++i) aId = (aId << 8) | b[i];
    uint8_t first = b[idLength];
    if (first == 0) return false;
    int sizeLength = 1;
    while (!(first & (0x80 >> (sizeLength - 1)))) ++sizeLength;
    if (b.size() < size_t(idLength + sizeLength)) return false;
    uint64_t size = first & (0xFF >> sizeLength);
    bool unknown = size == (0xFFull >> sizeLength);
    for (int i = 1; i < sizeLength; ++i) {
        size = (size << 8) | b[idLength + i];
        unknown = unknown && b[idLength + i] == 0xFF;
    }
    aSize = unknown ? kNoSize : size;
    aHeader = static_cast<uint64_t>(idLength + sizeLength);
    return true;
}

constexpr uint32_t kEbml = 0x1A45DFA3, kSegment = 0x18538067, kSeekHead = 0x114D9B74,
                   kInfo = 0x1549A966, kTracks = 0x1654AE6B, kTags = 0x1254C367,
                   kAttachments = 0x1941A469, kAttachedFile = 0x61A7, kFileData = 0x465C,
                   kCluster = 0x1F43B675, kDuration = 0x4489;

// Whether aId occurs among the children of the element at [aStart, aEnd).
bool EbmlHasChild(const File& aFile, uint64_t aStart, uint64_t aEnd, uint32_t aId) {
    uint64_t at = aStart;
    for (int n = 0; n < kMaxElements && at < aEnd; ++n) {
        uint32_t id;
        uint64_t size, header;
        if (!EbmlElement(aFile, at, id, size, header) || size == kNoSize) return false;
        if (id == aId) return true;
        at += header + size;
    }
    return false;
}

// The attachments less their file data (its header counts): the record
// holds where the cover is, not the picture.
double EbmlAttachments(const File& aFile, uint64_t aStart, uint64_t aEnd, int aDepth) {
    double total = 0;
    uint64_t at = aStart;
    for (int n = 0; n < kMaxElements && at < aEnd; ++n) {
        uint32_t id;
        uint64_t size, header;
        if (!EbmlElement(aFile, at, id, size, header) || size == kNoSize ||
            size > aEnd - at - header)
            break;
        if (id == kFileData)
            total += static_cast<double>(header);
        else if (id == kAttachedFile && aDepth < kMaxDepth)
            total += static_cast<double>(header) +
                     EbmlAttachments(aFile, at + header, at + header + size, aDepth + 1);
        else
            total += static_cast<double>(header + size);
        at += header + size;
    }
    return total;
}

// Matroska: the EBML header, the Segment's header, its SeekHead, Info,
// Tracks and Tags, the Attachments less their data, and the last Cluster
// when Info gives no duration.
double MatroskaMinimum(const File& aFile) {
    uint32_t id;
    uint64_t size, header;
    if (!EbmlElement(aFile, 0, id, size, header) || id != kEbml || size == kNoSize) return -1;
    double total = static_cast<double>(header + size);
    uint64_t segment = header + size;
    if (!EbmlElement(aFile, segment, id, size, header) || id != kSegment) return -1;
    total += static_cast<double>(header);
    uint64_t end = size == kNoSize ? aFile.Size() : std::min(aFile.Size(), segment + header + size);
    bool duration = false;
    uint64_t lastCluster = 0, lastClusterSize = 0;
    uint64_t at = segment + header;
    for (int n = 0; n < kMaxElements && at < end; ++n) {
        if (!EbmlElement(aFile, at, id, size, header)) break;
        if (size == kNoSize) {
            // Only a Cluster is written open-ended; the walk stops in it.
            if (id == kCluster) lastCluster = at, lastClusterSize = end - at;
            break;
        }
        if (id == kSeekHead || id == kTracks || id == kTags) {
            total += static_cast<double>(header + size);
        } else if (id == kInfo) {
            total += static_cast<double>(header + size);
            duration = duration || EbmlHasChild(aFile, at + header, at + header + size, kDuration);
        } else if (id == kAttachments) {
            total += static_cast<double>(header) +
                     EbmlAttachments(aFile, at + header, at + header + size, 1);
        } else if (id == kCluster) {
            lastCluster = at;
            lastClusterSize = header + size;
        }
        at += header + size;
    }
    if (!duration && lastCluster) total += static_cast<double>(lastClusterSize);
    return total;
}

// ASF: the Header Object and the Data Object's fixed 50 bytes.
double AsfMinimum(const File& aFile) {
    std::vector<uint8_t> b = aFile.Read(0, 24);
    if (b.size() < 24) return -1;
    uint64_t header = Le64(b.data() + 16);
    if (header < 30 || header > aFile.Size()) return -1;
    return static_cast<double>(header + std::min<uint64_t>(50, aFile.Size() - header));
}

// FLAC: "fLaC" and the metadata blocks the record reads whole (STREAMINFO,
// VORBIS_COMMENT), a PICTURE up to its data, the others' 4-byte headers.
double FlacMinimum(const File& aFile) {
    double total = 4;
    uint64_t at = 4;
    for (int n = 0; n < kMaxElements; ++n) {
        std::vector<uint8_t> b = aFile.Read(at, 4);
        if (b.size() < 4) return -1;
        bool last = b[0] & 0x80;
        int type = b[0] & 0x7F;
        uint64_t length = (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
        if (type == 0 || type == 4) {
            total += static_cast<double>(4 + length);
        } else if (type == 6) {
            // Picture type, MIME type, description, four sizes, data length.
            std::vector<uint8_t> p =
                aFile.Read(at + 4, static_cast<size_t>(std::min<uint64_t>(length, 8)));
            uint64_t used = 8;
            if (p.size() == 8) {
                uint64_t mime = Be32(p.data() + 4);
                std::vector<uint8_t> d = aFile.Read(at + 4 + 8 + mime, 4);
                if (d.size() == 4) used = 8 + mime + 4 + Be32(d.data()) + 20;
            }
            total += static_cast<double>(4 + std::min(used, length));
        } else {
            total += 4;
        }
        at += 4 + length;
        if (last) return total;
    }
    return -1;
}

// MPEG audio frame length from its header, 0 when it is none.
uint64_t MpegAudioFrameLength(const uint8_t* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
    int version = (h[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    int layer = (h[1] >> 1) & 3;    // 3: I, 2: II, 1: III
    int rateIndex = (h[2] >> 4) & 15, srIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
    if (version == 1 || layer == 0 || rateIndex == 0 || rateIndex == 15 || srIndex == 3) return 0;
    static const int kRates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // V1 L1
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // V1 L2
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // V1 L3
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // V2 L1
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // V2 L2, L3
    };
    static const int kSampleRates[3] = {44100, 48000, 32000};
    bool v1 = version == 3;
    int table = v1 ? 3 - layer : (layer == 3 ? 3 : 4);
    uint64_t bitrate = uint64_t(kRates[table][rateIndex]) * 1000;
    uint64_t sampleRate = kSampleRates[srIndex] >> (v1 ? 0 : version == 2 ? 1 : 2);
    if (layer == 3) return (12 * bitrate / sampleRate + padding) * 4;
    uint64_t factor = (layer == 1 && !v1) ? 72 : 144;
    return factor * bitrate / sampleRate + padding;
}

// MP3: the ID3v2 tag's header and frames (a picture frame counts its header
// and first 64 bytes), the first audio frame whole (it holds the Xing, Info
// or VBRI table when there is one) and the next frame's 4-byte header, and
// the ID3v1 tag at the end.
double Mp3Minimum(const File& aFile) {
    double total = 0;
    uint64_t at = 0;
    std::vector<uint8_t> b = aFile.Read(0, 10);
    if (b.size() == 10 && Is(b.data(), "ID3")) {
        int major = b[3];
        uint64_t tagSize = (uint64_t(b[6] & 0x7F) << 21) | ((b[7] & 0x7F) << 14) |
                           ((b[8] & 0x7F) << 7) | (b[9] & 0x7F);
        uint64_t end = 10 + tagSize;
        total += 10;
        uint64_t frame = 10;
        int headerSize = major == 2 ? 6 : 10;
        for (int n = 0; n < kMaxElements && frame + headerSize <= end; ++n) {
            std::vector<uint8_t> f = aFile.Read(frame, headerSize);
            if (f.size() < size_t(headerSize) || f[0] == 0) break;
            uint64_t size = major == 2   ? (uint64_t(f[3]) << 16) | (f[4] << 8) | f[5]
                            : major == 4 ? (uint64_t(f[4] & 0x7F) << 21) | ((f[5] & 0x7F) << 14) |
                                               ((f[6] & 0x7F) << 7) | (f[7] & 0x7F)
                                         : Be32(f.data() + 4);
            bool picture = major == 2 ? Is(f.data(), "PIC") : Is(f.data(), "APIC");
            total +=
                static_cast<double>(headerSize + (picture ? std::min<uint64_t>(size, 64) : size));
            frame += headerSize + size;
        }
        at = end + ((b[5] & 0x10) ? 10 : 0);
    }
    // The first frame: at the tag's end, or after padding.
    std::vector<uint8_t> s = aFile.Read(at, 64 * 1024);
    for (size_t i = 0; i + 4 <= s.size(); ++i) {
        uint64_t length = MpegAudioFrameLength(s.data() + i);
        if (length == 0) continue;
        total += static_cast<double>(std::min<uint64_t>(length + 4, aFile.Size() - at - i));
        break;
    }
    if (aFile.Size() >= 128) {
        std::vector<uint8_t> t = aFile.Read(aFile.Size() - 128, 3);
        if (t.size() == 3 && Is(t.data(), "TAG")) total += 128;
    }
    return total;
}

// Ogg: the pages from the start to the one where every logical stream's
// second packet (the comment header) ends, and the last page's header.
double OggMinimum(const File& aFile) {
    std::map<uint32_t, int> packets;  // per serial number, packets completed
    uint64_t at = 0;
    double head = -1;
    for (int n = 0; n < kMaxElements && at < aFile.Size(); ++n) {
        std::vector<uint8_t> h = aFile.Read(at, 27 + 255);
        if (h.size() < 27 || !Is(h.data(), "OggS")) break;
        uint32_t serial = Le32(h.data() + 14);
        size_t segments = h[26];
        if (h.size() < 27 + segments) break;
        uint64_t body = 0;
        int ended = 0;
        for (size_t i = 0; i < segments; ++i) {
            body += h[27 + i];
            if (h[27 + i] < 255) ++ended;
        }
        if (h[5] & 0x02) packets[serial];  // beginning of a stream
        packets[serial] += ended;
        at += 27 + segments + body;
        bool done = !packets.empty();
        for (const auto& entry : packets) done = done && entry.second >= 2;
        if (done && !(h[5] & 0x02)) {
            head = static_cast<double>(at);
            break;
        }
    }
    if (head < 0) return -1;
    uint64_t window = std::min<uint64_t>(aFile.Size(), 64 * 1024);
    std::vector<uint8_t> t = aFile.Read(aFile.Size() - window, static_cast<size_t>(window));
    for (size_t i = t.size() >= 27 ? t.size() - 27 : 0; i-- > 0;) {
        if (!Is(t.data() + i, "OggS") || i + 27 > t.size()) continue;
        uint64_t page = aFile.Size() - window + i;
        if (page < static_cast<uint64_t>(head)) return head;
        return head + 27 + t[i + 26];
    }
    return head;
}

// AVI: the RIFF header, the hdrl list and INFO lists whole, movi's list header.
double AviMinimum(const File& aFile) {
    double total = 12;
    uint64_t at = 12;
    for (int n = 0; n < kMaxElements && at + 12 <= aFile.Size(); ++n) {
        std::vector<uint8_t> c = aFile.Read(at, 12);
        if (c.size() < 12) break;
        uint64_t size = Le32(c.data() + 4);
        bool list = Is(c.data(), "LIST");
        if (list && Is(c.data() + 8, "movi")) return total + 12;
        if (list && (Is(c.data() + 8, "hdrl") || Is(c.data() + 8, "INFO")))
            total += static_cast<double>(8 + size);
        at += 8 + size + (size & 1);
    }
    return -1;
}

// Transport stream: the packets from the start up to the PAT, the PMT and
// the first packet starting a PES packet on each of the PMT's streams, and
// from the last packet starting a PES packet with a PTS to the end.
double TsMinimum(const File& aFile, uint64_t aPacket, uint64_t aSync) {
    int pmtPid = -1;
    std::set<int> streams, started;
    bool pat = false, pmt = false;
    uint64_t head = 0;
    const size_t chunkPackets = 4096;
    for (uint64_t at = 0; at < std::min(aFile.Size(), kHeadScan) && !head;) {
        std::vector<uint8_t> chunk = aFile.Read(at, chunkPackets * aPacket);
        if (chunk.size() < aPacket) break;
        for (size_t i = 0; i + aPacket <= chunk.size(); i += aPacket, at += aPacket) {
            const uint8_t* p = chunk.data() + i + aSync;
            if (p[0] != 0x47) return -1;
            int pid = ((p[1] & 0x1F) << 8) | p[2];
            bool start = p[1] & 0x40;
            size_t payload = 4;
            if (p[3] & 0x20) payload += 1 + p[4];
            if (!(p[3] & 0x10) || payload >= 188) continue;
            if (start && (pid == 0 || pid == pmtPid) && payload + 1 < 188) {
                size_t section = payload + 1 + p[payload];
                if (section + 12 > 188) continue;
                const uint8_t* s = p + section;
                size_t length = std::min<size_t>(((s[1] & 0x0F) << 8) | s[2], 188 - section - 3);
                if (pid == 0 && s[0] == 0x00) {
                    for (size_t k = 8; k + 4 <= length - 1 && k + 4 <= 188 - section; k += 4) {
                        int program = (s[k] << 8) | s[k + 1];
                        if (program != 0) {
                            pmtPid = ((s[k + 2] & 0x1F) << 8) | s[k + 3];
                            break;
                        }
                    }
                    pat = pmtPid >= 0;
                } else if (pid == pmtPid && s[0] == 0x02 && pat) {
                    size_t k = 12 + (((s[10] & 0x0F) << 8) | s[11]);
                    while (k + 5 <= length - 1) {
                        streams.insert(((s[k + 1] & 0x1F) << 8) | s[k + 2]);
                        k += 5 + (((s[k + 3] & 0x0F) << 8) | s[k + 4]);
                    }
                    pmt = true;
                }
            } else if (start && pmt && streams.count(pid)) {
                started.insert(pid);
            }
            if (pmt && started.size() == streams.size()) {
                head = at + aPacket;
                break;
            }
        }
    }
    if (!head) return -1;
    // The tail's packets may lie on another grid than the head's (a file
    // cut and joined): find it from the sync bytes at the end.
    uint64_t window = std::min<uint64_t>(aFile.Size(), kTailScan);
    std::vector<uint8_t> t = aFile.Read(aFile.Size() - window, static_cast<size_t>(window));
    size_t grid = 0;
    for (; grid < aPacket && grid + 3 * aPacket <= t.size(); ++grid) {
        size_t last = grid + ((t.size() - grid) / aPacket - 1) * aPacket + aSync;
        if (t[last] == 0x47 && t[last - aPacket] == 0x47 && t[last - 2 * aPacket] == 0x47) break;
    }
    if (grid == aPacket || grid + 3 * aPacket > t.size()) return static_cast<double>(head);
    for (size_t i = grid + ((t.size() - grid) / aPacket - 1) * aPacket;; i -= aPacket) {
        const uint8_t* p = t.data() + i + aSync;
        int pid = ((p[1] & 0x1F) << 8) | p[2];
        size_t payload = 4 + ((p[3] & 0x20) ? 1 + p[4] : 0);
        if (p[0] == 0x47 && (p[1] & 0x40) && streams.count(pid) && payload + 9 <= 188 &&
            p[payload] == 0 && p[payload + 1] == 0 && p[payload + 2] == 1 &&
            (p[payload + 7] & 0x80)) {
            uint64_t tail = std::max(aFile.Size() - window + i, head);
            return static_cast<double>(head + (aFile.Size() - tail));
        }
        if (i < aPacket) break;
    }
    return static_cast<double>(head);
}

// The streams of a program stream packet: video, audio, and private stream
// 1 by its sub-stream byte; 0 for the others.
int PsStream(const uint8_t* p, size_t aAvailable) {
    int id = p[3];
    if ((id >= 0xC0 && id <= 0xEF)) return id;
    if (id != 0xBD || aAvailable < 9) return 0;
    size_t sub = 9 + p[8];
    return sub < aAvailable ? 0x100 | p[sub] : 0;
}

bool PsHasPts(const uint8_t* p, size_t aAvailable) {
    if (aAvailable < 9) return false;
    if ((p[6] & 0xC0) == 0x80) return p[7] & 0x80;
    size_t k = 6;
    while (k < aAvailable && p[k] == 0xFF) ++k;
    if (k + 1 < aAvailable && (p[k] & 0xC0) == 0x40) k += 2;
    return k < aAvailable && (p[k] & 0xE0) == 0x20;
}

// Program stream: from the start to the end of the first PES packet of
// each stream that appears in the first MiB, and from the last pack that
// holds a PES packet with a PTS to the end.
double PsMinimum(const File& aFile) {
    const uint64_t kFirst = 1024 * 1024;
    std::vector<uint8_t> b = aFile.Read(0, static_cast<size_t>(std::min(aFile.Size(), kHeadScan)));
    std::map<int, uint64_t> firstEnd;  // stream: end of its first PES packet
    size_t at = 0;
    for (int n = 0; n < kMaxElements && at + 6 <= b.size();) {
        const uint8_t* p = b.data() + at;
        if (p[0] != 0 || p[1] != 0 || p[2] != 1 || p[3] < 0xB9) {
            ++at;  // between packs: seek the next start code
            continue;
        }
        ++n;
        size_t length;
        if (p[3] == 0xBA) {
            if (at + 14 > b.size()) break;
            length = (p[4] & 0xC0) == 0x40 ? 14 + (p[13] & 7) : 12;
        } else if (p[3] == 0xB9) {
            break;
        } else {
            length = 6 + ((size_t(p[4]) << 8) | p[5]);
            int stream = PsStream(p, b.size() - at);
            if (stream && !firstEnd.count(stream)) {
                if (at >= kFirst) break;
                firstEnd[stream] = at + length;
            }
        }
        at += length;
    }
    if (firstEnd.empty()) return -1;
    uint64_t head = 0;
    for (const auto& entry : firstEnd) head = std::max(head, entry.second);
    uint64_t window = std::min<uint64_t>(aFile.Size(), kTailScan);
    std::vector<uint8_t> t = aFile.Read(aFile.Size() - window, static_cast<size_t>(window));
    uint64_t pack = 0, lastPack = 0;
    bool found = false;
    for (size_t i = 0; i + 6 <= t.size(); ++i) {
        const uint8_t* p = t.data() + i;
        if (p[0] != 0 || p[1] != 0 || p[2] != 1) continue;
        if (p[3] == 0xBA) {
            pack = i;
        } else if (p[3] >= 0xBD && PsStream(p, t.size() - i) && PsHasPts(p, t.size() - i)) {
            found = true;
            lastPack = pack;
        }
    }
    if (!found) return static_cast<double>(head);
    uint64_t tail = std::max(aFile.Size() - window + lastPack, head);
    return static_cast<double>(head + (aFile.Size() - tail));
}

}  // namespace

double PhysicalMinimum(const std::string& aPath) {
    File file(aPath);
    if (!file.Ok() || file.Size() < 16) return -1;
    std::vector<uint8_t> b = file.Read(0, 3 * 192);
    if (b.size() < 16) return -1;
    const uint8_t* p = b.data();
    double minimum = -1;
    if (Be32(p) == kEbml)
        minimum = MatroskaMinimum(file);
    else if (Is(p, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"))
        minimum = AsfMinimum(file);
    else if (Is(p, "fLaC"))
        minimum = FlacMinimum(file);
    else if (Is(p, "OggS"))
        minimum = OggMinimum(file);
    else if (Is(p, "RIFF") && Is(p + 8, "AVI "))
        minimum = AviMinimum(file);
    else if (Is(p + 4, "ftyp") || Is(p + 4, "moov") || Is(p + 4, "mdat") || Is(p + 4, "free") ||
             Is(p + 4, "wide") || Is(p + 4, "skip"))
        minimum = Mp4Minimum(file);
    else if (b.size() >= 3 * 188 && p[0] == 0x47 && p[188] == 0x47 && p[376] == 0x47)
        minimum = TsMinimum(file, 188, 0);
    else if (b.size() >= 3 * 192 && p[4] == 0x47 && p[196] == 0x47 && p[388] == 0x47)
        minimum = TsMinimum(file, 192, 4);
    else if (Be32(p) == 0x000001BA)
        minimum = PsMinimum(file);
    else if (Is(p, "ID3") || MpegAudioFrameLength(p))
        minimum = Mp3Minimum(file);
    return minimum > 0 ? minimum : -1;
}
