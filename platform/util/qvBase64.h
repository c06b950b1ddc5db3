// Standard Base64 (RFC 4648 alphabet, '=' padding).
#pragma once

#include "platform/util/qvExport.h"
#include "platform/util/qvTypes.h"

// Newly allocated NUL-terminated text (release with qvFree); NULL on failure.
QV_EXPORT char* qvBase64_Encode(const uint8* aData, size_t aSize);
// Newly allocated bytes (release with qvFree) and their count; NULL when the
// text is not Base64. Blanks and line ends are ignored.
QV_EXPORT uint8* qvBase64_Decode(const char* aText, size_t aLength, size_t* aOutSize);
