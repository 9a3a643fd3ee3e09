#pragma once
// A workbook that calls macro and function names through defined names, made of hand-written
// records in BIFF8 or BIFF5, for the tests that read it and save it again.
#include "../HexBytes.h"
#include "xls/cfb/CompoundFile.h"
#include "xls/core/RecordIds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace macrocalls {

using Records = std::vector<std::pair<std::uint16_t, std::string>>;

// The workbook stream of the records; the BOUNDSHEET records get the positions of the sheets'
// BOF records, in their order.
inline std::vector<std::uint8_t> StreamBytes(const Records& records)
{
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> boundSheets;
    std::size_t sheet = 0;
    for (const auto& [id, hex] : records) {
        if (id == rid::BOUNDSHEET)
            boundSheets.push_back(bytes.size() + 4);
        else if (id == rid::BOF && sheet < boundSheets.size()) {
            for (int i = 0; i < 4; ++i)
                bytes[boundSheets[sheet] + i] = std::uint8_t(bytes.size() >> 8 * i);
            ++sheet;
        }
        const std::vector<std::uint8_t> body = HexBytes(hex);
        for (std::size_t v : {std::size_t(id), body.size()}) {
            bytes.push_back(std::uint8_t(v));
            bytes.push_back(std::uint8_t(v >> 8));
        }
        bytes.insert(bytes.end(), body.begin(), body.end());
    }
    return bytes;
}

// A compound file whose workbook stream holds the records.
inline void WriteBook(const std::filesystem::path& file, bool biff8, const Records& records)
{
    const std::vector<std::uint8_t> bytes = StreamBytes(records);
    xls::cfb::Storage root;
    xls::cfb::Stream stream;
    ASSERT_EQ(xls::cfb::createFile(file, root), 1);
    ASSERT_EQ(root.createStream(biff8 ? u"Workbook" : u"Book", stream), 1);
    ASSERT_EQ(stream.write(bytes.data(), bytes.size()), 1);
    stream.release();
    ASSERT_EQ(root.commit(), 1);
}

// Hex of a little-endian 16-bit word and of a double.
inline std::string Word(int v)
{
    return ToHex({std::uint8_t(v), std::uint8_t(v >> 8)});
}
inline std::string Number(double v)
{
    std::uint8_t b[8];
    std::memcpy(b, &v, 8);
    return ToHex(std::vector<std::uint8_t>(b, b + 8));
}
// Hex of 8-bit characters.
inline std::string Chars(const std::string& text)
{
    return ToHex(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The records of one version. Names: 1 the VBA function "Square" (function, macro project,
// command or function macro; function group 14), 2 the VBA macro "COB_To_Clipboard" (macro
// project, command), 3 "Rate" = 0.5. Cells: A1:A4 the numbers 1..4; B1:B4 =Square(An) through
// tName; C1 =Square(A1)*Rate; BIFF8 also C2 =Square(A2) through tNameX of the own workbook, as
// Excel writes it. D1:D4 call a name the file does not have (index 9), with a text, a Boolean,
// an error and a number as their cached values; E1:E2 an array formula that calls it too.
inline Records Fixture(bool biff8)
{
    const auto cell = [](int row, int column) { return Word(row) + Word(column) + "0f00"; };
    const auto name = [&](int options, const std::string& text, const std::string& tokens) {
        return Word(options) + " 00 " + ToHex({std::uint8_t(text.size())}) +
               Word(int(HexBytes(tokens).size())) +
               (biff8 ? "0000 0000 00000000 00 " : "0000 0000 00000000 ") + Chars(text) + tokens;
    };
    // a 16-bit size word before the tokens
    const auto sized = [](const std::string& tokens) { return Word(int(HexBytes(tokens).size())) + tokens; };
    const auto formula = [&](int row, int column, const std::string& result, const std::string& tokens) {
        return cell(row, column) + result + "0000 00000000" + sized(tokens);
    };
    const auto nameToken = [&](int index) {
        return "23" + Word(index) + (biff8 ? "0000" : "000000000000000000000000");
    };
    const auto ref = [&](int row, int column) {
        return biff8 ? "24" + Word(row) + Word(0xC000 | column)
                     : "24" + Word(0xC000 | row) + ToHex({std::uint8_t(column)});
    };
    const std::string call1 = "42 02 ff00", text = "000000000000ffff";
    const auto string = [&](const std::string& s) {
        return Word(int(s.size())) + (biff8 ? "00" : "") + Chars(s);
    };

    Records r;
    r.push_back({0x0809, biff8 ? "0006 0500 0000 0000 0000 0000 0006 0000" : "0005 0500 0000 0000"});
    r.push_back({0x0042, biff8 ? "b004" : "e404"}); // CODEPAGE 1200, 1252
    // the 15 style formats and the default cell format 15
    for (int xf = 0; xf < 16; ++xf)
        r.push_back(
            {0x00E0, std::string("0000 0000 ") + (xf < 15 ? "f5ff" : "0100") +
                         (biff8 ? " 20 00 00 00 00000000 00000000 c020" : " 2000 c020 00000000 00000000")});
    r.push_back({0x0085, biff8 ? "00000000 0000 06 00 536865657431" : "00000000 0000 06 536865657431"});
    if (biff8) {
        r.push_back({0x01AE, "0100 0104"});           // SUPBOOK: the own workbook
        r.push_back({0x0017, "0100 0000 feff feff"}); // EXTERNSHEET: its names, no sheet
    }
    r.push_back({0x0018, name(0x038E, "Square", "")});
    r.push_back({0x0018, name(0x000C, "COB_To_Clipboard", "")});
    r.push_back({0x0018, name(0x0000, "Rate", "1f" + Number(0.5))});
    r.push_back({0x000A, ""});
    r.push_back({0x0809, biff8 ? "0006 1000 0000 0000 0000 0000 0006 0000" : "0005 1000 0000 0000"});
    for (int row = 0; row < 4; ++row) {
        r.push_back({0x0203, cell(row, 0) + Number(row + 1)});
        r.push_back(
            {0x0006, formula(row, 1, Number((row + 1) * (row + 1)), nameToken(1) + ref(row, 0) + call1)});
    }
    r.push_back({0x0006, formula(0, 2, Number(0.5), nameToken(1) + ref(0, 0) + call1 + nameToken(3) + "05")});
    if (biff8)
        r.push_back({0x0006, formula(1, 2, Number(4), "39 0000 0100 0000" + ref(1, 0) + call1)});
    const std::string missing = nameToken(9) + ref(0, 0) + call1;
    r.push_back({0x0006, formula(0, 3, text, missing)});
    r.push_back({0x0207, string("kept")});
    r.push_back({0x0006, formula(1, 3, "010001000000ffff", missing)}); // TRUE
    r.push_back({0x0006, formula(2, 3, "02002a000000ffff", missing)}); // #N/A
    r.push_back({0x0006, formula(3, 3, Number(7.5), missing)});
    r.push_back({0x0006, formula(0, 4, Number(5), "01" + Word(0) + Word(4))});
    r.push_back({0x0221, Word(0) + Word(1) + "04 04 0000 00000000" + sized(missing)});
    r.push_back({0x0006, formula(1, 4, Number(6), "01" + Word(0) + Word(4))});
    r.push_back({0x000A, ""});
    return r;
}

} // namespace macrocalls
