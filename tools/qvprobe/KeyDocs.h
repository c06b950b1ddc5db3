// What each key of the record means, for people: the table behind
// docs/record-keys.md (a test writes that file from it and from what the
// parsers write on the fixtures, and fails when the file is out of date).
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>

struct KeyDoc {
    const char* mKey;
    const char* mType;  // "uint32", "uint64", "float", "string"
    const char* mUnit;  // "" when none
    const char* mMeaning;
    bool mfOurs;  // beyond the framework's vocabulary
};

extern const KeyDoc kKeyDocs[];
extern const size_t kKeyDocCount;

// The key's row, or nullptr.
const KeyDoc* FindKeyDoc(const std::string& aKey);

// The man page's RECORD KEYS section (between its marker comments).
std::string RecordKeysManSection();

// The Markdown page: every row, with the parsers seen writing each key.
std::string RecordKeysMarkdown(const std::map<std::string, std::set<std::string>>& aWriters);
