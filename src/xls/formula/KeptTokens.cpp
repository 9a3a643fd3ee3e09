/*
 * Replaces the name, sheet and EXTERNSHEET numbers inside a formula's token bytes, asking
 * callbacks for the new ones, without decoding the formula into a tree. The stream starts with a
 * word giving the length of the tokens. The walk reads the old bytes while the changes go into a
 * copy, which takes the stream's place only if the whole walk succeeds. BIFF8 refers to sheets
 * through one entry index, BIFF5 through a signed entry and two sheet numbers, so the two take
 * different paths.
 */
#include "xls/formula/KeptTokens.h"

#include "xls/formula/TokenWalk.h"

#include <span>

TXLSRenumber RenumberTokens(std::vector<std::uint8_t>& stream, BiffVersion version,
                            const TXLSTokenNumbers& numbers)
{
    const bool biff8 = version == BiffVersion::Biff8;
    if (stream.size() < 2)
        return TXLSRenumber::damaged;
    // Bytes behind the tokens are allowed; they are not walked and stay as they are.
    const std::size_t end = 2 + TokenWord(stream, 0);
    if (end > stream.size())
        return TXLSRenumber::damaged;
    // the changes wait until the whole stream has been walked
    std::vector<std::uint8_t> out = stream;
    bool found = true;
    // Only notes the failure and lets the walk go on, so that damage further along is still found
    // and reported first.
    auto fail = [&found] { found = false; };
    // a NAME record index (from 1)
    auto renumberName = [&](std::size_t at) {
        const std::int32_t v = numbers.name ? numbers.name(TokenWord(stream, at)) : -1;
        if (v < 1 || v > 0xFFFF)
            fail();
        else
            PutTokenWord(out, at, v);
    };
    // BIFF8: an EXTERNSHEET index (from 0)
    auto renumberEntry = [&](std::size_t at) {
        // The file counts from 0 and the callback from 1: a stored 4 is asked for as 5, and an
        // answer of 3 is stored as 2. The upper limit is 0x10000 because one less still fits the
        // word.
        const std::int32_t v = numbers.externSheet ? numbers.externSheet(TokenWord(stream, at) + 1) : -1;
        if (v < 1 || v > 0x10000)
            fail();
        else
            PutTokenWord(out, at, v - 1);
    };
    // BIFF5: a 3-D reference's EXTERNSHEET index and sheets; one into a sheet the write does not
    // hold refers to a deleted sheet through the own workbook's entry
    auto renumberSheets = [&](std::size_t at, const TXLSTokenFields& f) {
        // Read as signed, because a negative entry means the own workbook; a positive one is not
        // handled here and fails.
        const auto entry = static_cast<std::int16_t>(TokenWord(stream, at + f.entry));
        const std::uint16_t first = TokenWord(stream, at + f.firstSheet), last = TokenWord(stream, at + f.lastSheet);
        if (entry > 0 || numbers.ownEntry < 1) {
            fail();
            return;
        }
        // 0xFFFF already marks a deleted sheet, so it is not looked up.
        const std::int32_t newFirst = first == 0xFFFF || !numbers.sheet ? -1 : numbers.sheet(first);
        const std::int32_t newLast = last == 0xFFFF || !numbers.sheet ? -1 : numbers.sheet(last);
        const std::int32_t newEntry = newFirst >= 0 && numbers.sheetEntry ? numbers.sheetEntry(newFirst) : 0;
        if (newFirst < 0 || newLast < 0 || newEntry < 1) {
            PutTokenWord(out, at + f.entry, -numbers.ownEntry);
            PutTokenWord(out, at + f.firstSheet, 0xFFFF);
            PutTokenWord(out, at + f.lastSheet, 0xFFFF);
            return;
        }
        // Stored negated to mark the own workbook again: entry 3 becomes -3, the word 0xFFFD.
        PutTokenWord(out, at + f.entry, -newEntry);
        PutTokenWord(out, at + f.firstSheet, newFirst);
        PutTokenWord(out, at + f.lastSheet, newLast);
    };
    const std::span<const std::uint8_t> tokens(stream.data() + 2, end - 2);
    TXLSTokenWalk walk(tokens, version);
    TXLSStreamToken token;
    while (walk.Next(token)) {
        // Token positions count from behind the length word, while stream and out include it.
        const std::size_t at = 2 + token.at;
        const TXLSTokenFields f = walk.Fields(token);
        switch (token.base) {
        case ptg::name:
            renumberName(at + f.name);
            break;
        case ptg::nameX:
            if (biff8) {
                // the entry, then the name: this workbook's by its NAME record, another book's by
                // its EXTERNNAME, which is written as read
                const std::int32_t entry = TokenWord(stream, at + f.entry) + 1;
                renumberEntry(at + f.entry);
                // Asked with the old entry number, as read from the stream, not with the
                // renumbered one.
                if (numbers.ownBook && numbers.ownBook(entry))
                    renumberName(at + f.name);
            } else if (TokenWord(stream, at + f.entry) & 0x8000) {
                // the own workbook's name
                if (numbers.ownEntry < 1)
                    fail();
                else
                    PutTokenWord(out, at + f.entry, -numbers.ownEntry);
                renumberName(at + f.name);
            } else if (numbers.addInEntry < 1) {
                // an add-in function by its EXTERNNAME
                fail();
            } else {
                PutTokenWord(out, at + f.entry, numbers.addInEntry);
            }
            break;
        case ptg::ref3d:
        case ptg::area3d:
        case ptg::refErr3d:
        case ptg::areaErr3d:
            if (biff8)
                renumberEntry(at + f.entry);
            else
                renumberSheets(at, f);
            break;
        default:
            break;
        }
    }
    // A walk that ended early comes before a missing number, since the tokens behind its end were
    // not seen.
    if (walk.End() == TXLSWalkEnd::cutShort)
        return TXLSRenumber::damaged;
    if (walk.End() == TXLSWalkEnd::unknown)
        return TXLSRenumber::unknown;
    if (!found)
        return TXLSRenumber::notFound;
    // The only place the caller's stream changes; with any other result it is as it was.
    stream = std::move(out);
    return TXLSRenumber::done;
}
