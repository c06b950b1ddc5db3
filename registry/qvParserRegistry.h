// The parsers this library offers, by media-type name, with the file
// extensions that select them and a fixed order for sniffing files whose
// extension says nothing.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"

class qvMediaParserManager;

struct qvParserEntry {
    const char* mType;
    // Lower-case extensions without the dot, separated by blanks.
    const char* mExtensions;
    qvMediaParser* (*mCreate)(qvPropertyList* aProperties);
    // The parser's look at the head block; NULL answers "maybe".
    qvParserProbe mProbe = nullptr;
    // Recognised by a frame sync or a two-letter mark rather than a signature
    // of its own: tried after every parser whose probe says "yes".
    bool mfWeakSignature = false;
};

// Every file parser, in sniffing order.
const qvParserEntry* qvParserRegistry_Entries(size_t* aCount);
const qvParserEntry* qvParserRegistry_Find(const char* aType);
// A new parser (the caller deletes it), or NULL for an unknown type.
qvMediaParser* qvParserRegistry_Create(const char* aType, qvPropertyList* aProperties);
// The type whose parser reads files with this extension (case-insensitive,
// with or without the dot), or NULL.
const char* qvParserRegistry_TypeForExtension(const char* aExtension);

struct qvParseRequest {
    const char* mPath = "";             // its extension picks the first parser tried
    const char* mForcedType = nullptr;  // only this parser, no sniffing
    qvPropertyList* mProperties = nullptr;
    qvMediaParserManager* mManager = nullptr;
};

struct qvParseResult {
    qvMediaInfo* mInfo = nullptr;  // owned by the caller
    qvCString mType;               // the parser that gave the record
    qvCString mDLNAInfo;           // that parser's protocol-info list
};

// Offers the stream to the extension's parser, then to every other parser in
// order, until one gives a record. With a forced type only that parser runs.
qvParseResult qvParserRegistry_Parse(qvMediaParserStream& aStream, const qvParseRequest& aRequest);
