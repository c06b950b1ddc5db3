// A small reader of Matroska and WebM files: the EBML header, and from the
// Segment the SeekHead, Info, Tracks, Tags and Attachments. It follows
// SeekHead entries to elements stored after the clusters and never reads a
// Cluster's content. Every byte comes through an InputStream callback table,
// and every allocation through its memory callbacks.
#pragma once

#include <cstddef>

#include "platform/util/qvTypes.h"

typedef double MKFLOAT;

// The caller's file and allocator. Results of read: the byte count (short at
// the end of the file) or -1; scan: the offset of the next 4-byte big-endian
// signature at or after start, or -1; getfilesize: the size, or -1 when unknown.
struct InputStream {
    int (*read)(InputStream* aStream, qvuint64 aPosition, void* aBuffer, int aCount);
    qvint64 (*scan)(InputStream* aStream, qvuint64 aStart, uint32 aSignature);
    uint32 (*getcachesize)(InputStream* aStream);
    const char* (*geterror)(InputStream* aStream);
    void* (*memalloc)(InputStream* aStream, size_t aSize);
    void* (*memrealloc)(InputStream* aStream, void* aMemory, size_t aSize);
    void (*memfree)(InputStream* aStream, void* aMemory);
    int (*progress)(InputStream* aStream, qvuint64 aCurrent, qvuint64 aMaximum);
    qvint64 (*getfilesize)(InputStream* aStream);
};

struct SegmentInfo {
    char* Title;  // NULL when absent
    char* MuxingApp;
    char* WritingApp;
    qvuint64 TimecodeScale;  // nanoseconds per timestamp unit
    qvuint64 Duration;       // nanoseconds, 0 when unknown
};

enum {
    kMatroskaTrack_Video = 1,
    kMatroskaTrack_Audio = 2,
    kMatroskaTrack_Complex = 3,
    kMatroskaTrack_Logo = 0x10,
    kMatroskaTrack_Subtitle = 0x11,
    kMatroskaTrack_Buttons = 0x12,
    kMatroskaTrack_Control = 0x20,
};

struct TrackInfo {
    uint32 Number;
    uint8 Type;
    qvuint64 UID;
    char* CodecID;  // NULL when absent
    void* CodecPrivate;
    uint32 CodecPrivateSize;
    qvuint64 DefaultDuration;  // nanoseconds per frame, 0 when absent
    char* Name;
    char Language[4];
    char* LanguageBCP47;  // NULL when absent; overrides Language when present
    uint8 FlagDefault;    // 1 unless the track says otherwise
    uint8 FlagForced;
    struct {
        uint32 PixelWidth;
        uint32 PixelHeight;
        uint32 DisplayWidth;  // the cropped pixel size when not stored
        uint32 DisplayHeight;
        uint32 DisplayUnit;
        uint32 CropLeft;
        uint32 CropTop;
        uint32 CropRight;
        uint32 CropBottom;
        uint8 Interlaced;
        // Colour as coded (each code point 2, "unspecified", where its child
        // is absent), HDR metadata presence (MaxCLL, MaxFALL or
        // MasteringMetadata), the projection's roll in counterclockwise
        // degrees, and the Dolby Vision profile plus one (0: none).
        uint8 ColourPresent;
        uint32 MatrixCoefficients;
        uint32 TransferCharacteristics;
        uint32 Primaries;
        uint8 HDRMetadata;
        uint8 RollPresent;
        MKFLOAT ProjectionPoseRoll;
        uint32 DolbyVisionProfile;
    } Video;
    struct {
        MKFLOAT SamplingFreq;
        MKFLOAT OutputSamplingFreq;
        uint8 Channels;
        uint8 BitDepth;
    } Audio;
};

struct SimpleTag {
    char* Name;
    char* Value;
    char Language[4];
    uint32 Default;
};

enum {
    kMatroskaTarget_Track = 0,
    kMatroskaTarget_Edition = 1,
    kMatroskaTarget_Chapter = 2,
    kMatroskaTarget_Attachment = 3,
};

struct Target {
    qvuint64 UID;
    uint32 Type;
};

// A tag without targets applies to the whole file.
struct Tag {
    Target* Targets;
    uint32 nTargets;
    uint32 TargetTypeValue;
    uint32 fTargetTypeValueGiven;  // 1 when the file stores TargetTypeValue
    SimpleTag* SimpleTags;
    uint32 nSimpleTags;
};

struct Attachment {
    qvuint64 Position;  // absolute offset of the data in the file
    qvuint64 Length;    // byte count of the data
    qvuint64 UID;
    char* Name;  // NULL when absent
    char* Description;
    char* MimeType;  // NULL when absent
};

struct MatroskaFile;

// Opens the file whose EBML header starts at aBase. Gives NULL on failure,
// with a message in aErrorText (aErrorSize bytes, NUL-terminated).
MatroskaFile* mkv_OpenEx(InputStream* aStream, qvuint64 aBase, uint32 aFlags, char* aErrorText,
                         uint32 aErrorSize);
void mkv_Close(MatroskaFile* aFile);

SegmentInfo* mkv_GetFileInfo(MatroskaFile* aFile);
uint32 mkv_GetNumTracks(MatroskaFile* aFile);
// NULL for an index out of range.
TrackInfo* mkv_GetTrackInfo(MatroskaFile* aFile, uint32 aIndex);
void mkv_GetTags(MatroskaFile* aFile, Tag** aTags, uint32* aCount);
void mkv_GetAttachments(MatroskaFile* aFile, Attachment** aAttachments, uint32* aCount);

// The integer part of a non-negative value; 0 for negative or NaN values, and
// values too large for 64 bits saturate.
qvint64 mkv_TruncFloat(MKFLOAT aValue);
