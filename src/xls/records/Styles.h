#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/XLSBlob.h"
#include "xls/core/XLSLists.h"

#include <cstdint>
#include <memory>
#include <string>

class TXLSXFList;

class TXLSStyleEntry : public TXLSObjEntry {
public:
    std::int32_t xf = 0; // index of the style XF
};

// Built-in style numbers.
enum : std::uint8_t {
    styleNormal = 0,
    styleComma = 3,
    styleCurrency = 4,
    stylePercent = 5,
    styleComma0 = 6,
    styleCurrency0 = 7,
};

// The cell styles of a workbook, each naming a style XF; keys are the built-in number as two hex
// digits, or "XX" followed by a user style's name.
class TXLSStyles : public TXLSObjList {
public:
    explicit TXLSStyles(TXLSXFList* xfList);

    void AddBuiltIn(std::uint8_t number, std::int32_t xf);
    void AddNamed(const std::u16string& name, std::int32_t xf);
    TXLSStyleEntry* Style(std::int32_t position) const;
    // Takes a STYLE record body: a built-in style naming an XF below xfCount, or a user style with a
    // name; the XF named gains a reference. 1, or -1 when the body is short.
    int ReadRecord(const TXLSBlob& body, BiffVersion version, std::int32_t xfCount);
    // STYLE record of the entry at a position; version 1 BIFF5, else BIFF8.
    std::unique_ptr<TXLSBlob> WriteRecord(std::int32_t position, BiffVersion version) const;

private:
    TXLSXFList* xfList_;
};
