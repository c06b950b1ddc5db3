/*
 * Loads an INI file whole into memory and answers lookups from one flat list of section, name and
 * value, kept in file order. qvConfigFile_New reads the text, cuts it at line feeds and hands each
 * piece to ParseLine, which carries the current section from one line to the next. Lookups scan
 * the list from the start, and the strings they return point into it, so they last until
 * qvConfigFile_Delete.
 */
#include "platform/util/qvConfigFile.h"

#include <strings.h>
#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "platform/streams/qvPosixFile.h"

struct qvConfigFile {
    // Keys ahead of the first section line have an empty mSection, so passing "" as the section
    // finds them.
    struct Key {
        std::string mSection;
        std::string mName;
        std::string mValue;
    };
    std::vector<Key> mKeys;
};

namespace {

std::string Trim(const std::string& aText) {
    size_t begin = aText.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return std::string();
    size_t end = aText.find_last_not_of(" \t\r");
    return aText.substr(begin, end - begin + 1);
}

// A null aB matches nothing, so a null section gives a count of 0.
bool SameName(const std::string& aA, const char* aB) {
    return aB && strcasecmp(aA.c_str(), aB) == 0;
}

void ParseLine(const std::string& aLine, std::string& aSection, qvConfigFile& aFile) {
    std::string line = Trim(aLine);
    if (line.empty() || line[0] == ';' || line[0] == '#') return;
    if (line[0] == '[') {
        size_t close = line.find(']');
        // Without a closing ']' the section is left as it was, and the keys below join the
        // previous one.
        if (close != std::string::npos) aSection = Trim(line.substr(1, close - 1));
        return;
    }
    size_t equals = line.find('=');
    if (equals == std::string::npos) return;
    std::string name = Trim(line.substr(0, equals));
    std::string value = line.substr(equals + 1);
    // The cut is made after the first '=', so "k=a=b ;c" gives "a=b".
    size_t comment = value.find_first_of(";#");
    if (comment != std::string::npos) value.erase(comment);
    if (name.empty()) return;
    aFile.mKeys.push_back({aSection, name, Trim(value)});
}

bool ReadWhole(const char* aPath, uint32 aMaxSize, std::string& aText) {
    int fd = -1;
    qvuint64 size = 0;
    if (!aPath || !*aPath || qvPosixFile_Open(aPath, &fd, &size) != 0) return false;
    // The limit is tested before the resize, which bounds the allocation and lets the size fit the
    // 32-bit read below.
    bool ok = size <= aMaxSize;
    if (ok) {
        aText.resize(static_cast<size_t>(size));
        uint32 got = 0;
        // An empty file is a success without a read; a read shorter than the size fails the whole
        // load.
        ok = size == 0 ||
             (qvPosixFile_ReadAt(fd, 0, static_cast<uint32>(size), &aText[0], &got) && got == size);
    }
    close(fd);
    return ok;
}

}  // namespace

qvConfigFile* qvConfigFile_New(uint32 aFlags, const char* aPath, uint32 aMaxSize) {
    (void)aFlags;
    std::string text;
    if (!ReadWhole(aPath, aMaxSize ? aMaxSize : kqvConfigFile_DefaultMaxSize, text)) return nullptr;
    qvConfigFile* file = new (std::nothrow) qvConfigFile();
    if (!file) return nullptr;
    std::string section;
    size_t start = 0;
    // With <= the last line is parsed even without a line feed; setting start to size + 1 then
    // ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ParseLine(text.substr(start, end - start), section, *file);
        start = end + 1;
    }
    return file;
}

void qvConfigFile_Delete(qvConfigFile* aFile) {
    delete aFile;
}

uint32 qvConfigFile_GetKeyCount(const qvConfigFile* aFile, const char* aSection, uint32 aFlags) {
    (void)aFlags;
    if (!aFile) return 0;
    uint32 count = 0;
    for (const qvConfigFile::Key& key : aFile->mKeys) count += SameName(key.mSection, aSection);
    return count;
}

const char* qvConfigFile_GetKeyName(const qvConfigFile* aFile, const char* aSection, uint32 aIndex,
                                    uint32 aFlags) {
    (void)aFlags;
    if (!aFile) return nullptr;
    for (const qvConfigFile::Key& key : aFile->mKeys) {
        if (!SameName(key.mSection, aSection)) continue;
        // The index counts down on matching keys, so a name given twice takes two indexes, as it
        // does in qvConfigFile_GetKeyCount.
        if (aIndex-- == 0) return key.mName.c_str();
    }
    return nullptr;
}

const char* qvConfigFile_GetString(const qvConfigFile* aFile, const char* aSection,
                                   const char* aKey, const char* aDefault) {
    if (!aFile) return aDefault;
    const char* value = aDefault;
    for (const qvConfigFile::Key& key : aFile->mKeys) {
        if (SameName(key.mSection, aSection) && SameName(key.mName, aKey))
            value = key.mValue.c_str();
    }
    return value;
}
