#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/XLSBlob.h"
#include "xls/core/XLSHash.h"
#include "xls/core/XLSLists.h"

#include <cstdint>
#include <memory>
#include <string>

// Number-format codes by the index XF records carry: the built-in formats by index, own formats
// from 164 upwards.
class TXLSNumFormatList : public TXLSStringList {
public:
    static constexpr std::int32_t firstCustomIndex = 164;

    TXLSNumFormatList();

    void SetString(std::int32_t index, const std::u16string& text) override { SetFormat(index, text); }
    std::u16string GetString(std::int32_t index) const override { return GetFormat(index); }
    std::int32_t AddString(const std::u16string& text) override { return AddFormat(text); }

    void SetFormat(std::int32_t index, const std::u16string& text);
    std::u16string GetFormat(std::int32_t index) const;
    std::int32_t AddFormat(const std::u16string& text);
    static bool IsDateTimeFormat(const std::u16string& text);
    bool IsDateTimeIndex(std::int32_t index) const { return dateTime_.GetItem(index); }
    // FORMAT record of an own format, nullptr for an index that is not written.
    std::unique_ptr<TXLSBlob> WriteRecord(std::int32_t index, BiffVersion version) const;
    // Takes a FORMAT record body into the list (SetFormat); 1, or -1 when the body is short.
    int ReadRecord(const TXLSBlob& body, BiffVersion version);
    // The built-in text of an index, empty for none.
    static std::u16string BuiltInFormat(std::int32_t index);

private:
    bool IsOwn(std::int32_t index) const;
    TXLSStringList builtIn_;
    TBoolArray dateTime_;
};
