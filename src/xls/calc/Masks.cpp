/*
 * Compiles a wildcard mask into a list of states, each standing for one character, and matches
 * whole texts against that list. The constructor scans the mask from left to right, folds letters
 * to upper case and turns a "*" into a skip flag on the state that comes next; a closing end state
 * takes the flag of a trailing "*". MatchText only reads the list, so one compiled mask can serve
 * many texts, while MatchTextToMask compiles afresh on each call. A bad mask throws out of the
 * constructor, so a half-built list is never matched.
 */
#include "xls/calc/Masks.h"

#include "xls/core/XLSCodePage.h"

namespace {

// At most this many elements may follow a "*".
constexpr int maxSkipStates = 30;

char16_t upperAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

[[noreturn]] void invalid(const std::u16string& mask, std::size_t position)
{
    throw TMaskError("'" + WideToUtf8(mask) + "' is an invalid mask at (" + std::to_string(position) + ")");
}

} // namespace

bool TMask::State::Fits(char16_t c) const
{
    switch (kind) {
    case literal:
        // The constructor has already folded ch and the range ends, so only the text's character
        // is folded here.
        return upperAscii(c) == ch;
    case anyChar:
        return true;
    case charSet: {
        const char16_t u = upperAscii(c);
        bool in = false;
        for (const auto& [lo, hi] : ranges)
            in = in || (u >= lo && u <= hi);
        return in != negate;
    }
    case end:
        return false;
    }
    return false;
}

TMask::TMask(const std::u16string& mask)
{
    bool pending = false;
    int skips = 0;
    auto add = [&](State state, std::size_t at) {
        state.skip = pending;
        // The end state is counted too: after thirty skips a trailing "*" throws, at position
        // mask.size() + 1.
        if (pending && ++skips > maxSkipStates)
            invalid(mask, at + 1);
        pending = false;
        states_.push_back(std::move(state));
    };
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const char16_t c = mask[i];
        if (c == u'*') {
            // A run such as "**" sets the same flag again and so counts as one skip.
            pending = true;
        } else if (c == u'?') {
            // "*?" is "*" alone.
            if (!pending) {
                State s;
                s.kind = anyChar;
                add(s, i);
            }
        } else if (c == u'[') {
            const std::size_t start = i;
            State s;
            s.kind = charSet;
            ++i;
            if (i < mask.size() && mask[i] == u'!') {
                s.negate = true;
                ++i;
            }
            bool closed = false;
            bool havePrevious = false;
            char16_t previous = 0;
            for (; i < mask.size(); ++i) {
                const char16_t m = mask[i];
                if (m == u']') {
                    closed = true;
                    break;
                }
                // A "-" right before "]" is an ordinary character. Otherwise it widens the range
                // just pushed: "[a-c]" pushes {A,A}, then replaces it with {A,C}. Clearing
                // havePrevious stops a range end from starting another range, so "[a-c-e]" throws
                // at position 5.
                if (m == u'-' && i + 1 < mask.size() && mask[i + 1] != u']') {
                    if (!havePrevious)
                        invalid(mask, i + 1);
                    const char16_t next = upperAscii(mask[++i]);
                    s.ranges.back() = {std::min(previous, next), std::max(previous, next)};
                    havePrevious = false;
                    continue;
                }
                previous = upperAscii(m);
                havePrevious = true;
                s.ranges.push_back({previous, previous});
            }
            if (!closed)
                invalid(mask, mask.size() + 1);
            if (s.ranges.empty())
                invalid(mask, i + 1);
            add(std::move(s), start);
        } else {
            State s;
            s.ch = upperAscii(c);
            add(s, i);
        }
    }
    State terminator;
    terminator.kind = end;
    add(terminator, mask.size());
}

bool TMask::MatchText(const std::u16string& text) const
{
    // Greedy walk that goes back to the last "*" on a failure: every element is one character,
    // so retrying from the last skip point finds a match when there is one.
    std::size_t t = 0, s = 0;
    std::size_t backState = 0, backText = 0;
    bool haveBack = false;
    for (;;) {
        const State& state = states_[s];
        // Reaching a later "*" replaces the retry point, since widening an earlier one could not
        // find more matches.
        if (state.skip && !(haveBack && backState == s)) {
            haveBack = true;
            backState = s;
            backText = t;
        }
        if (state.kind == end) {
            if (t == text.size() || state.skip)
                return true;
        } else if (t < text.size() && state.Fits(text[t])) {
            ++t;
            ++s;
            continue;
        }
        // With "*ab" and "aab", "b" fails on the second "a", so the skip takes one character and
        // the walk restarts at text index 1, where it succeeds. Once the skip has taken the whole
        // text, there is nothing left to try.
        if (!haveBack || backText >= text.size())
            return false;
        // The skip absorbs one more character.
        t = ++backText;
        s = backState;
    }
}

bool MatchTextToMask(const std::u16string& text, const std::u16string& mask)
{
    return TMask(mask).MatchText(text);
}
