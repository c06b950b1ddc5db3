/*
 * Recognises DTS-HD container files by their signature and builds their media record. Parse lets
 * qvDTSStream walk the chunks and fill the record, then AdjustDLNAInfo derives the profile from
 * the MIME type the walk has set.
 */
#include "audio/dts/DTSParser.h"

#include <cstring>
#include <memory>
#include <new>

#include "audio/dts/qvDTSStream.h"
#include "frame/qvInfoKeys.h"
#include "platform/log/qvLog.h"

namespace {

struct Profile {
    const char* mMimeType;
    const char* mProfile;
};

// The MIME types must match those qvDTSStream::WriteRecord sets, and GetDLNAInfo lists the same
// pairs.
constexpr Profile sProfiles[] = {
    {"audio/vnd.dts", "DTS"},
    {"audio/vnd.dts-hd-hra", "DTSHD_HRA"},
    {"audio/vnd.dts-hd-ma", "DTSHD_MA"},
    {"audio/vnd.dts-hd-lbr", "DTSHD_LBR"},
};

constexpr char kSignature[] = "DTSHDHDR";

}  // namespace

DTSParser::DTSParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_DTS, aProperties, false) {}

qvMediaInfo* DTSParser::Parse(qvMediaParserStream& aStream) {
    QV_LOG_DEBUG("DTSParser: starting...\n");
    std::unique_ptr<qvMediaInfo> info(new (std::nothrow) qvMediaInfo());
    if (!info) return nullptr;
    qvDTSStream stream(aStream, info.get());
    if (stream.Parse()) {
        AdjustDLNAInfo(info.get());
    } else {
        // A failed walk may have filled part of the record, so it is dropped and null returned.
        // The stream object still holds a pointer to it and must not be used from here on.
        info.reset();
    }
    QV_LOG_DEBUG("DTSParser: Done\n");
    return info.release();
}

bool DTSParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    if (!aInfo) return false;
    qvCString mime = aInfo->GetCString(kqvInfo_MimeType);
    for (const Profile& profile : sProfiles) {
        // The whole MIME type has to match; a record with any other is left unchanged and gives
        // false.
        if (mime != profile.mMimeType) continue;
        aInfo->Set(kqvInfo_DLNA, qvCString(kqvDLNA_ProfilePrefix) + profile.mProfile);
        aInfo->Set(kqvInfo_ClassName, kqvClassName_AudioItem);
        return true;
    }
    return false;
}

qvCString DTSParser::GetDLNAInfo() {
    return qvCString(
        "audio/vnd.dts:DLNA.ORG_PN=DTS,audio/vnd.dts-hd-hra:DLNA.ORG_PN=DTSHD_HRA,"
        "audio/vnd.dts-hd-ma:DLNA.ORG_PN=DTSHD_MA,audio/vnd.dts-hd-lbr:DLNA.ORG_PN=DTSHD_LBR");
}

// The walk refuses any file whose first chunk is not the header chunk.
qvProbeScore DTSParser::Probe(qvByteCursor aHead, qvuint64) {
    return aHead.Peek(kSignature, 8) ? kqvProbe_Yes : kqvProbe_No;
}
