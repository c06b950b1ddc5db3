// Names the framework itself owns: the record key it fills from the stream
// and the level property that widens the DLNA profile sets. The record's
// vocabulary re-exports them under the same spellings.
#pragma once

// Written by the stream into a new record: the media size in bytes.
#define kqvInfo_FileSize "fs"

#define kProperty_Parser_SpecsLevel "ParserSpecsLevel"
enum {
    kProperty_Parser_SpecsLevel_Normal = 0,
    kProperty_Parser_SpecsLevel_CVP2 = 1,
    kProperty_Parser_SpecsLevel_Advanced = 2,
    kProperty_Parser_SpecsLevel_Development = 3,
    kProperty_Parser_SpecsLevel_Count = 4,
};
