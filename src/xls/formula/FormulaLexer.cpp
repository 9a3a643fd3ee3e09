/*
 * Cuts formula text into tokens with a state machine that reads one UTF-16 unit at a time. SetText
 * stores the text and empties the token list; Tokenize then walks the text and appends to that
 * list, so SetText has to run before each Tokenize. An identifier turns into a reference at "$",
 * ":" or "!", a number only at ":". Quotes and their doubling are removed here, so the parser gets
 * bare strings and sheet names. Whether a reference or number is well formed is left to the
 * parser.
 */
#include "xls/formula/FormulaLexer.h"

#include "xls/core/Variant.h"
#include "xls/core/XLSResult.h"

void TXLSLexer::SetText(std::u16string text)
{
    text_ = std::move(text);
    // Tokenize only appends, so without this the tokens of the former text would stand before the
    // new ones.
    tokens_ = TXLSTokens();
}

namespace {

enum State { stStart, stIdentifier, stString, stNumber, stReference, stSheetReference, stQuotedSheet };

// Characters that continue a word. A digit or "_" cannot start an identifier, which is why stStart
// tests IsFormulaLetter instead.
bool isWordChar(char16_t c)
{
    return IsFormulaLetter(c) || IsFormulaDigit(c) || c == u'_';
}

// The error constant that starts the text in any letter case, as it is spelled; empty for none.
std::u16string errorAt(std::u16string_view text)
{
    for (std::int32_t code : {errorNull, errorDiv0, errorValue, errorRef, errorName, errorNum, errorNA}) {
        const std::u16string e = ErrorValueText(code);
        // Keeps text[k] below inside the text when it ends early, as in "#N/".
        if (text.size() < e.size())
            continue;
        bool same = true;
        for (std::size_t k = 0; k < e.size() && same; ++k) {
            char16_t c = text[k];
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - u'a' + u'A');
            same = c == e[k];
        }
        if (same)
            return e;
    }
    return {};
}

} // namespace

int TXLSLexer::Tokenize()
{
    State state = stStart;
    std::u16string acc;
    const std::size_t n = text_.size();
    std::size_t i = 0;
    // Does not move i: each caller decides whether c was used up or must be read again.
    auto emit = [&](std::int32_t kind) {
        tokens_.Add(kind, acc);
        acc.clear();
        state = stStart;
    };
    while (i < n) {
        const char16_t c = text_[i];
        // Past the end this is 0, which matches none of the lookahead tests.
        const char16_t next = i + 1 < n ? text_[i + 1] : 0;
        switch (state) {
        case stStart:
            if (IsFormulaLetter(c)) {
                acc = c;
                state = stIdentifier;
            } else if (IsFormulaDigit(c) || c == u'.') {
                acc = c;
                state = stNumber;
            } else if (c == u' ') {
            } else if (c == u'"') {
                acc.clear();
                state = stString;
            } else if (c == u'$') {
                acc = c;
                state = stReference;
            } else if (c == u'\'') {
                acc.clear();
                state = stQuotedSheet;
            } else if (c == u'#') {
                std::u16string error = errorAt(std::u16string_view(text_).substr(i));
                if (error.empty())
                    return 255;
                // The size is read before error is moved away. The token carries the spelling from
                // errorAt, so "#n/a" is stored as "#N/A" and the parser can compare it exactly.
                i += error.size();
                tokens_.Add(tokError, std::move(error));
                continue;
            } else if (c == u'<' && next == u'=') {
                // Two-character operators come before the table of single ones, or "<=" would be
                // cut into "<" and "=". This ++i takes the first character, the shared one below
                // the second.
                tokens_.Add(tokLessEqual, u"<=");
                ++i;
            } else if (c == u'<' && next == u'>') {
                tokens_.Add(tokNotEqual, u"<>");
                ++i;
            } else if (c == u'>' && next == u'=') {
                tokens_.Add(tokGreaterEqual, u">=");
                ++i;
            } else {
                static constexpr struct {
                    char16_t c;
                    std::int32_t kind;
                } singles[] = {{u'(', tokOpen},    {u')', tokClose},  {u';', tokSeparator},
                               {u'+', tokPlus},    {u'-', tokMinus},  {u'*', tokMultiply},
                               {u'/', tokDivide},  {u'&', tokConcat}, {u'=', tokEqual},
                               {u'>', tokGreater}, {u'<', tokLess},   {u'^', tokPower},
                               {u'%', tokPercent}};
                // Token kinds start at 1, so 0 is free to mean no match.
                std::int32_t kind = 0;
                for (const auto& s : singles)
                    if (s.c == c)
                        kind = s.kind;
                if (!kind)
                    return 255;
                tokens_.Add(kind, std::u16string(1, c));
            }
            ++i;
            break;
        case stIdentifier:
            if (isWordChar(c)) {
                acc += c;
            } else if (c == u'!') {
                acc += c;
                state = stSheetReference;
            } else if (c == u'$' || c == u':') {
                // A colon may join cells or sheets, so "Jan:Mar!A1" ends as tokReference, not
                // tokSheetReference. The parser treats both kinds alike.
                acc += c;
                state = stReference;
            } else if (c == u'\'') {
                state = stQuotedSheet;
            } else {
                emit(tokIdentifier);
                // Skips ++i so that stStart reads c again: in "A1+2" the "+" ends "A1" and then
                // becomes its own token.
                continue;
            }
            ++i;
            break;
        case stString:
            // A doubled quote stands for one: "a""b" yields a"b. It must be tested before the
            // closing quote.
            if (c == u'"' && next == u'"') {
                acc += c;
                ++i;
            } else if (c == u'"') {
                emit(tokString);
            } else {
                acc += c;
            }
            ++i;
            break;
        case stNumber:
            // Further dots are accepted, so "1.2.3" is one token that the parser's number
            // conversion refuses.
            if (IsFormulaDigit(c) || c == u'.') {
                acc += c;
            } else if (c == u':') {
                // Whole rows such as "1:3" begin like a number.
                acc += c;
                state = stReference;
            } else {
                emit(tokNumber);
                continue;
            }
            ++i;
            break;
        case stReference:
        case stSheetReference:
            if (isWordChar(c) || c == u'!' || c == u'$' || c == u':') {
                acc += c;
            } else if (c == u'\'') {
                // acc is kept, so the quoted part joins what came before: Jan:'Feb 1'!A1 gives
                // "Jan:Feb 1!A1".
                state = stQuotedSheet;
            } else {
                emit(state == stReference ? tokReference : tokSheetReference);
                continue;
            }
            ++i;
            break;
        case stQuotedSheet:
            if (c == u'\'' && next == u'\'') {
                acc += c;
                ++i;
            } else if (c == u'\'') {
                // The closing quote does not end the token, because "!" and the address still have
                // to be gathered.
                state = stSheetReference;
            } else {
                acc += c;
            }
            ++i;
            break;
        }
    }
    // The end of the text closes an open word, but not an open quote. Empty text succeeds with no
    // tokens.
    switch (state) {
    case stIdentifier:
        emit(tokIdentifier);
        break;
    case stNumber:
        emit(tokNumber);
        break;
    case stReference:
        emit(tokReference);
        break;
    case stSheetReference:
        emit(tokSheetReference);
        break;
    case stString:
    case stQuotedSheet:
        return 255;
    case stStart:
        break;
    }
    return xlsOK;
}
