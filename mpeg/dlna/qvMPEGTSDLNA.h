// DLNA media format profile of an MPEG transport stream, matched against the
// constraint tables from the properties already in its record, and the
// protocol-info list of every profile those tables can give.
#pragma once

#include "platform/framework/qvMediaInfo.h"
#include "platform/util/qvCString.h"
#include "platform/util/qvExport.h"
#include "platform/util/qvTypes.h"

// Reads "vt", "vc", "mt", "ts", "mb", the video keys ("vp", "vl", "vh",
// "mv", "wi", "he", "aa", "fr"), "ta" and each audio track's "ca", "sf",
// "ac", "ma" (or "ar"), "al", and the file name of mPath. Writes "dl"
// ("DLNA.ORG_PN=" and the profile name with its variant suffix) and returns
// true when a profile fits; otherwise writes nothing and returns false.
// aSpecLevel is a kProperty_Parser_SpecsLevel_ value (levels above the last
// are taken as the last).
QV_EXPORT bool qvMPEGTS_SetMpegTSMediaProfile(uint32 aSpecLevel, qvMediaInfo* anInfo);

// Every "MIME:DLNA.ORG_PN=NAME" the tables can give, joined by commas.
QV_EXPORT qvCString qvMPEGTS_BuildDLNAInfo(uint32 aSpecLevel);
