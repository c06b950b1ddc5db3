#include "misc/IniParser.h"

#include <cstring>
#include <memory>
#include <new>

#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "platform/util/qvConfigFile.h"

namespace {

constexpr qvuint64 kqvMaxIniFileSize = 10240;
// Only the start of the file is looked at for a section line.
constexpr uint32 kSectionSearchSize = 1024;
const char* const kSection = "metadata";

// Lets unique_ptr release the configuration on every return path of Parse.
struct ConfigCloser {
    void operator()(qvConfigFile* aFile) const { qvConfigFile_Delete(aFile); }
};

// The lists end with a null pointer, not a count.
bool InList(const char* const* aList, const char* aName) {
    for (; *aList; ++aList) {
        if (std::strcmp(*aList, aName) == 0) return true;
    }
    return false;
}

// A "[" followed, later, by a "]".
bool HasSection(const qvByteCursor& aBytes) {
    if (aBytes.Size() == 0) return false;
    const uint8* open = static_cast<const uint8*>(std::memchr(aBytes.Data(), '[', aBytes.Size()));
    if (!open) return false;
    // Bytes after the "[": for "[a]" that is 3 - 0 - 1 = 2, and for "][" it is 0, so nothing is
    // found.
    size_t rest = aBytes.Size() - static_cast<size_t>(open - aBytes.Data()) - 1;
    return std::memchr(open + 1, ']', rest) != nullptr;
}

// The first list that holds the name decides the type. A name in none of them is dropped, as is a
// 32-bit number that does not convert.
void SetTyped(qvMediaInfo& aInfo, const char* aName, const char* aValue) {
    if (InList(aMediaInfoList_Uint32, aName)) {
        uint32 number = 0;
        if (qvCString(aValue).ToUInt32(number)) aInfo.Set(aName, number);
    } else if (InList(aMediaInfoList_Uint64, aName)) {
        aInfo.Set(aName, qvuint64_FromString(aValue, 0));
    } else if (InList(aMediaInfoList_Str, aName)) {
        aInfo.Set(aName, qvCString(aValue));
    }
}

}  // namespace

IniParser::IniParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_INI, aProperties, false) {}

qvMediaInfo* IniParser::Parse(qvMediaParserStream& aStream) {
    if (aStream.GetMediaSize() > kqvMaxIniFileSize) return nullptr;
    qvBlockCache cache(qvStreamWindow(aStream), kSectionSearchSize);
    qvByteCursor head;
    if (!cache.FetchSome(0, kSectionSearchSize, head) || !HasSection(head)) return nullptr;
    // The configuration reader opens the file by its path: a stream that has
    // none (a remote location) or a file that has gone gives no record.
    std::unique_ptr<qvConfigFile, ConfigCloser> config(
        qvConfigFile_New(0, aStream.GetFullPath().CStr(), static_cast<uint32>(kqvMaxIniFileSize)));
    if (!config) return nullptr;
    uint32 keys = qvConfigFile_GetKeyCount(config.get(), kSection, 0);
    if (keys == 0) return nullptr;
    std::unique_ptr<qvMediaInfo> info(new (std::nothrow) qvMediaInfo());
    if (!info) return nullptr;
    for (uint32 i = 0; i < keys; ++i) {
        const char* name = qvConfigFile_GetKeyName(config.get(), kSection, i, 0);
        if (!name) continue;
        const char* value = qvConfigFile_GetString(config.get(), kSection, name, nullptr);
        if (!value || !*value) continue;
        SetTyped(*info, name, value);
    }
    return info.release();
}

bool IniParser::AdjustDLNAInfo(qvMediaInfo*) {
    return false;
}

qvCString IniParser::GetDLNAInfo() {
    return qvCString();
}

// The parser refuses files over the size cap and heads without a section.
qvProbeScore IniParser::Probe(qvByteCursor aHead, qvuint64 aMediaSize) {
    if (aMediaSize > kqvMaxIniFileSize) return kqvProbe_No;
    qvByteCursor start;
    if (!aHead.Sub(aHead.Size() < kSectionSearchSize ? aHead.Size() : kSectionSearchSize, start))
        return kqvProbe_No;
    return HasSection(start) ? kqvProbe_Maybe : kqvProbe_No;
}
