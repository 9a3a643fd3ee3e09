#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A wildcard mask compiled once: "*" any run of characters, "?" one character, "[a-c]" and
// "[!a-c]" sets; the ASCII letters match in either case. An invalid mask throws
// TMaskError "'<mask>' is an invalid mask at (<position>)".
class TMask {
public:
    explicit TMask(const std::u16string& mask);

    // True when the whole text matches.
    bool MatchText(const std::u16string& text) const;

private:
    enum Kind { literal, anyChar, charSet, end };
    struct State {
        bool skip = false; // "*" comes before it
        Kind kind = literal;
        char16_t ch = 0;
        bool negate = false;
        std::vector<std::pair<char16_t, char16_t>> ranges;
        bool Fits(char16_t c) const;
    };
    std::vector<State> states_;
};

class TMaskError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Compiles, tests and drops a mask; an invalid mask throws TMaskError.
bool MatchTextToMask(const std::u16string& text, const std::u16string& mask);
