// A strict JSON syntax check for CLI output (RFC 8259; strings must be valid UTF-8).
#pragma once

#include <cctype>
#include <string>

#include "platform/util/qvCString.h"

// Walks the text once by recursive descent, keeping no parsed values, only whether the grammar
// holds. IsValid starts Value, which picks a rule from the next character; Container calls back
// into Value for its members. The rules share one position, mPos, and each moves it past what it
// accepts. A failed rule leaves mPos and mDepth where they were, so a false result has to end the
// whole check.
class JsonCheck {
  public:
    static bool IsValid(const std::string& aText) {
        JsonCheck check(aText);
        check.Blank();
        if (!check.Value()) return false;
        check.Blank();
        // Value stops after one complete value, so the position test is what rejects trailing text
        // such as "1 2". UTF-8 is checked here over the whole text, which is why String lets bytes
        // from 0x80 up pass.
        return check.mPos == aText.size() && qvCString::IsValidUTF8(aText.data(), aText.size());
    }

  private:
    explicit JsonCheck(const std::string& aText) : mText(aText) {}
    // The end of the text reads as NUL, which no rule accepts, so callers need no bounds test of
    // their own.
    char Peek() const { return mPos < mText.size() ? mText[mPos] : '\0'; }
    void Blank() {
        while (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r') ++mPos;
    }
    bool Literal(const char* aWord) {
        std::string word(aWord);
        if (mText.compare(mPos, word.size(), word) != 0) return false;
        mPos += word.size();
        return true;
    }
    bool String() {
        if (Peek() != '"') return false;
        ++mPos;
        while (mPos < mText.size()) {
            unsigned char c = static_cast<unsigned char>(mText[mPos++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') continue;
            char e = Peek();
            // After a backslash that ends the text this steps past the end, but the NUL in e then
            // matches no escape and the string fails.
            ++mPos;
            if (e == 'u') {
                for (int i = 0; i < 4; ++i) {
                    if (!std::isxdigit(static_cast<unsigned char>(Peek()))) return false;
                    ++mPos;
                }
            } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
                return false;
            }
        }
        return false;
    }
    bool Number() {
        size_t start = mPos;
        if (Peek() == '-') ++mPos;
        if (!std::isdigit(static_cast<unsigned char>(Peek()))) return false;
        // A leading zero stands alone: for "01" the number ends after the 0, and the leftover 1
        // fails in the caller.
        if (Peek() == '0') {
            ++mPos;
        } else {
            while (std::isdigit(static_cast<unsigned char>(Peek()))) ++mPos;
        }
        if (Peek() == '.') {
            ++mPos;
            if (!std::isdigit(static_cast<unsigned char>(Peek()))) return false;
            while (std::isdigit(static_cast<unsigned char>(Peek()))) ++mPos;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++mPos;
            if (Peek() == '+' || Peek() == '-') ++mPos;
            if (!std::isdigit(static_cast<unsigned char>(Peek()))) return false;
            while (std::isdigit(static_cast<unsigned char>(Peek()))) ++mPos;
        }
        return mPos > start;
    }
    bool Container(char aOpen, char aClose, bool afObject) {
        if (Peek() != aOpen) return false;
        ++mPos;
        Blank();
        if (Peek() == aClose) {
            ++mPos;
            return true;
        }
        for (;;) {
            Blank();
            if (afObject) {
                if (!String()) return false;
                Blank();
                if (Peek() != ':') return false;
                ++mPos;
                Blank();
            }
            if (!Value()) return false;
            Blank();
            if (Peek() == aClose) {
                ++mPos;
                return true;
            }
            // After a comma the loop demands another member, so "[1,]" fails when Value meets the
            // bracket.
            if (Peek() != ',') return false;
            ++mPos;
        }
    }
    bool Value() {
        // Limits recursion. Scalars count as a level too: 64 nested empty arrays pass, but a
        // number inside the innermost one fails.
        if (++mDepth > 64) return false;
        bool ok;
        switch (Peek()) {
            case '{':
                ok = Container('{', '}', true);
                break;
            case '[':
                ok = Container('[', ']', false);
                break;
            case '"':
                ok = String();
                break;
            case 't':
                ok = Literal("true");
                break;
            case 'f':
                ok = Literal("false");
                break;
            case 'n':
                ok = Literal("null");
                break;
            default:
                ok = Number();
        }
        --mDepth;
        return ok;
    }

    const std::string& mText;
    size_t mPos = 0;
    int mDepth = 0;
};
