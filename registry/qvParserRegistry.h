// The parsers this library offers, by media-type name, with the file
// extensions that select them and a fixed order for sniffing files whose
// extension says nothing.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class qvMediaParserManager;

struct QV_EXPORT qvParserEntry {
    // Sniffing order: a parser is tried after every parser of a lower rank.
    // Within a rank the table's order holds, and no known file is taken by
    // two of its parsers.
    uint16 mRank;
    const char* mType;
    // Lower-case extensions without the dot, separated by blanks.
    const char* mExtensions;
    qvMediaParser* (*mCreate)(qvPropertyList* aProperties);
    // The parser's look at the head block; NULL answers "maybe".
    qvParserProbe mProbe = nullptr;
    // Recognised by a frame sync or a two-letter mark rather than a signature
    // of its own: tried after every parser whose probe says "yes". Every
    // other row's "yes" is a strong signature that claims the file: only the
    // parsers that said so are run, and when all of them refuse the file it
    // is not recognised.
    bool mfWeakSignature = false;
};

// Every file parser, in sniffing order.
QV_EXPORT const qvParserEntry* qvParserRegistry_Entries(size_t* aCount);
QV_EXPORT const qvParserEntry* qvParserRegistry_Find(const char* aType);
// A new parser (the caller deletes it), or NULL for an unknown type.
QV_EXPORT qvMediaParser* qvParserRegistry_Create(const char* aType, qvPropertyList* aProperties);
// The type whose parser reads files with this extension (case-insensitive,
// with or without the dot), or NULL.
QV_EXPORT const char* qvParserRegistry_TypeForExtension(const char* aExtension);

struct QV_EXPORT qvParseRequest {
    const char* mPath = "";             // its extension picks the first parser tried
    const char* mForcedType = nullptr;  // only this parser, no sniffing
    qvPropertyList* mProperties = nullptr;
    qvMediaParserManager* mManager = nullptr;
};

struct QV_EXPORT qvParseResult {
    qvMediaInfo* mInfo = nullptr;  // owned by the caller
    qvCString mType;               // the parser that gave the record
    qvCString mDLNAInfo;           // that parser's protocol-info list
};

// Reads the file's head block once and asks every parser's probe about it;
// then offers the stream to the extension's parser and to every other parser
// in order, skipping those whose probe excluded the file, until one gives a
// record. A file claimed by a strong signature goes only to the parsers that
// claimed it, whatever its name; a head that opens with a pack header goes
// to no weak parser. With a forced type only that parser runs. Reads inside
// the head block are served from memory.
QV_EXPORT qvParseResult qvParserRegistry_Parse(qvMediaParserStream& aStream,
                                               const qvParseRequest& aRequest);
// The same order with every parser run whatever its probe said: the reference
// that shows a probe excludes only files its parser refuses.
QV_EXPORT qvParseResult qvParserRegistry_ParseWithoutProbes(qvMediaParserStream& aStream,
                                                            const qvParseRequest& aRequest);
