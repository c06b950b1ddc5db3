// A record as one line of text, every entry with its type, the tag members
// and the picture location: two records are the same when their lines are.
#pragma once

#include <sstream>
#include <string>

#include "platform/framework/qvMediaInfo.h"

inline std::string RecordText(const qvMediaInfo* aInfo) {
    if (!aInfo) return "(none)";
    std::ostringstream out;
    for (const qvMediaInfo::Entry& e : aInfo->GetEntries()) {
        out << e.mKey << ':' << e.mType << '=';
        switch (e.mType) {
            case qvMediaInfo::kType_Int:
                out << e.mInt;
                break;
            case qvMediaInfo::kType_UInt32:
                out << e.mUInt32;
                break;
            case qvMediaInfo::kType_Float:
                out << e.mFloat;
                break;
            case qvMediaInfo::kType_UInt64:
                out << e.mUInt64;
                break;
            case qvMediaInfo::kType_String:
                out << e.mString.CStr();
                break;
        }
        out << ';';
    }
    out << "title=" << aInfo->mTitle.CStr() << ";creator=" << aInfo->mCreator.CStr()
        << ";genre=" << aInfo->mGenre.CStr() << ";album=" << aInfo->mAlbum.CStr()
        << ";track=" << aInfo->GetTrackNumber() << ";disc=" << aInfo->GetDiscNumber()
        << ";picture=" << aInfo->mPictureMimeType.CStr() << '@' << aInfo->mPictureOffset << '+'
        << aInfo->mPictureSize;
    return out.str();
}
