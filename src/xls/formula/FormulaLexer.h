#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Token kinds of a formula text.
enum : std::int32_t {
    tokIdentifier = 1,
    tokNumber = 2,
    tokString = 3,
    tokOpen = 4,
    tokClose = 5,
    tokSeparator = 6,
    tokPlus = 7,
    tokMinus = 8,
    tokMultiply = 9,
    tokDivide = 10,
    tokReference = 11,
    tokConcat = 12,
    tokEqual = 13,
    tokNotEqual = 14,
    tokGreater = 15,
    tokLess = 16,
    tokGreaterEqual = 17,
    tokLessEqual = 18,
    tokPower = 19,
    tokPercent = 20,
    tokSheetReference = 21,
    tokError = 22, // an error constant such as "#N/A", as written
};

struct TXLSToken {
    std::int32_t kind;
    std::u16string text;
};

// The tokens of one text with a cursor; the end flag is set while the cursor stands outside.
class TXLSTokens {
public:
    void Add(std::int32_t kind, std::u16string text) { items_.push_back({kind, std::move(text)}); }
    int Count() const { return static_cast<int>(items_.size()); }
    void First() { current_ = 0; }
    void Next() { ++current_; }
    void Prior() { --current_; }
    bool End() const { return current_ < 0 || current_ >= Count(); }
    // -1 when there is no token n places after the current one.
    std::int32_t PeekKind(int n) const
    {
        const int i = current_ + n;
        return i >= 0 && i < Count() ? items_[i].kind : -1;
    }
    std::int32_t CurrentKind() const { return PeekKind(0); }
    std::u16string CurrentText() const { return End() ? std::u16string() : items_[current_].text; }

private:
    std::vector<TXLSToken> items_;
    int current_ = 0;
};

// Cuts a formula text (without its leading "=") into tokens; "." is the decimal separator.
class TXLSLexer {
public:
    void SetText(std::u16string text);
    // 1, or 255 for a character that starts no token or an unclosed quote.
    int Tokenize();
    TXLSTokens& Tokens() { return tokens_; }

private:
    std::u16string text_;
    TXLSTokens tokens_;
};

// Letters of identifiers and references: ASCII letters and every character beyond ASCII.
inline bool IsFormulaLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c >= 0x80;
}
inline bool IsFormulaDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
