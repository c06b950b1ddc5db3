// Text of DVB service information (ETSI EN 300 468, Annex A) as UTF-8: the
// first byte may select a character table; without one the text is in the
// default table, ISO/IEC 6937 (Latin, with non-spacing diacritics before the
// letter they mark).
#pragma once

#include "platform/util/qvCString.h"

// The text of aLength bytes at aData. Tables supported: the default, ISO/IEC
// 8859-1, -5, -9 and -15, UCS-2 (ISO/IEC 10646 BMP) and UTF-8; other tables
// keep their ASCII characters only. Emphasis and other control codes are
// dropped, the CR/LF code (0x8A) becomes a line feed.
qvCString qvDVBText_ToUTF8(const uint8* aData, uint32 aLength);
