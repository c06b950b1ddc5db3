// The ASF identifiers the header decoder looks for: published GUIDs of
// Advanced Systems Format revision 01.20.05, written as in
// their text form. On disk a GUID is 16 bytes with its first three fields
// little-endian and the last eight bytes in order.
#pragma once

#include "platform/util/qvTypes.h"

struct qvAsfGuid {
    uint32 mData1;
    uint16 mData2;
    uint16 mData3;
    uint8 mData4[8];
};

// The objects (and stream types) by name; the value indexes kqvAsfGuids.
enum qvAsfObject {
    kqvAsf_HeaderObject,
    kqvAsf_FilePropertiesObject,
    kqvAsf_ContentDescriptionObject,
    kqvAsf_AudioMedia,
    kqvAsf_VideoMedia,
    kqvAsf_ExtendedStreamPropertiesObject,
    kqvAsf_ExtendedContentDescriptionObject,
    kqvAsf_ContentEncryptionObject,
    kqvAsf_ExtendedContentEncryptionObject,
    kqvAsf_ObjectCount
};

constexpr qvAsfGuid kqvAsfGuids[kqvAsf_ObjectCount] = {
    // 75B22630-668E-11CF-A6D9-00AA0062CE6C
    {0x75B22630, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}},
    // 8CABDCA1-A947-11CF-8EE4-00C00C205365
    {0x8CABDCA1, 0xA947, 0x11CF, {0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}},
    // 75B22633-668E-11CF-A6D9-00AA0062CE6C
    {0x75B22633, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}},
    // F8699E40-5B4D-11CF-A8FD-00805F5C442B (stream type, inside Stream Properties)
    {0xF8699E40, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}},
    // BC19EFC0-5B4D-11CF-A8FD-00805F5C442B (stream type, inside Stream Properties)
    {0xBC19EFC0, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}},
    // 14E6A5CB-C672-4332-8399-A96952065B5A
    {0x14E6A5CB, 0xC672, 0x4332, {0x83, 0x99, 0xA9, 0x69, 0x52, 0x06, 0x5B, 0x5A}},
    // D2D0A440-E307-11D2-97F0-00A0C95EA850
    {0xD2D0A440, 0xE307, 0x11D2, {0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50}},
    // 2211B3FB-BD23-11D2-B4B7-00A0C955FC6E
    {0x2211B3FB, 0xBD23, 0x11D2, {0xB4, 0xB7, 0x00, 0xA0, 0xC9, 0x55, 0xFC, 0x6E}},
    // 298AE614-2622-4C17-B935-DAE07EE9289C
    {0x298AE614, 0x2622, 0x4C17, {0xB9, 0x35, 0xDA, 0xE0, 0x7E, 0xE9, 0x28, 0x9C}},
};

constexpr uint32 kqvAsfGuidSize = 16;

// The GUID's 16 bytes in their on-disk order.
inline void qvAsfGuid_Bytes(const qvAsfGuid& aGuid, uint8 aOut[kqvAsfGuidSize]) {
    for (int i = 0; i < 4; ++i) aOut[i] = static_cast<uint8>(aGuid.mData1 >> (8 * i));
    for (int i = 0; i < 2; ++i) aOut[4 + i] = static_cast<uint8>(aGuid.mData2 >> (8 * i));
    for (int i = 0; i < 2; ++i) aOut[6 + i] = static_cast<uint8>(aGuid.mData3 >> (8 * i));
    for (int i = 0; i < 8; ++i) aOut[8 + i] = aGuid.mData4[i];
}
