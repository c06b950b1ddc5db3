/*
 * Builds JSON text piece by piece in mOut, with the separators placed by the writer and not by the
 * caller. Keys and values pass through BeforeValue, which reads the stack of open containers and
 * the after-key flag to choose between a comma and nothing. Callers must pair each Begin with its
 * End and follow each Key with one value, as nothing here checks this. Strings go through Escape,
 * while Raw text is added unchecked.
 */
#include "tools/qvprobe/JsonWriter.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "platform/util/qvCString.h"

// mFirst holds one flag per open container, true until its first item. Key takes the comma and
// sets mfAfterKey, so the value after it adds none: Key("a"), Int(1), Key("b"), Int(2) in an
// object give {"a": 1, "b": 2}. At the top level no comma is written.
void JsonWriter::BeforeValue() {
    if (mfAfterKey) {
        mfAfterKey = false;
        return;
    }
    if (!mFirst.empty()) {
        if (!mFirst.back()) mOut += ", ";
        mFirst.back() = false;
    }
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    mOut += '{';
    mFirst.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    mOut += '}';
    if (!mFirst.empty()) mFirst.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    mOut += '[';
    mFirst.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    mOut += ']';
    if (!mFirst.empty()) mFirst.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(const char* aKey) {
    BeforeValue();
    mOut += Escape(aKey ? aKey : "");
    mOut += ": ";
    mfAfterKey = true;
    return *this;
}

JsonWriter& JsonWriter::String(const std::string& aValue) {
    BeforeValue();
    mOut += Escape(aValue);
    return *this;
}

JsonWriter& JsonWriter::Int(qvint64 aValue) {
    BeforeValue();
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, static_cast<int64_t>(aValue));
    mOut += text;
    return *this;
}

JsonWriter& JsonWriter::UInt(qvuint64 aValue) {
    BeforeValue();
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64, static_cast<uint64_t>(aValue));
    mOut += text;
    return *this;
}

JsonWriter& JsonWriter::Float(double aValue) {
    BeforeValue();
    if (!std::isfinite(aValue)) {
        mOut += "null";
        return *this;
    }
    char text[40];
    // Six significant digits: 44100 stays 44100, while 1234567 becomes 1.23457e+06.
    std::snprintf(text, sizeof text, "%.6g", aValue);
    mOut += text;
    return *this;
}

JsonWriter& JsonWriter::Bool(bool aValue) {
    BeforeValue();
    mOut += aValue ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    mOut += "null";
    return *this;
}

JsonWriter& JsonWriter::Raw(const std::string& aJson) {
    BeforeValue();
    mOut += aJson;
    return *this;
}

// mFirst and mfAfterKey are left alone, so a second array item written after a Take still starts
// with its comma.
std::string JsonWriter::Take() {
    std::string text;
    text.swap(mOut);
    return text;
}

std::string JsonWriter::Escape(const std::string& aValue) {
    qvCString valid(aValue);
    valid.ValidateUTF8();
    std::string out;
    out.reserve(valid.Length() + 2);
    out += '"';
    for (char c : valid.Str()) {
        // Unsigned, as a plain char may be negative and UTF-8 bytes from 0x80 up would then be
        // formatted wrongly as an escape's number.
        unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", u);
                    out += esc;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}
