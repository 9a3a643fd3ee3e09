#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IXLSWorksheet;
class TXLSWorkbook;

// The workbook's ordered sheets, with 1-based positions and permanent ids that are never reused.
class IXLSWorkSheets {
public:
    explicit IXLSWorkSheets(TXLSWorkbook* workbook);
    ~IXLSWorkSheets();
    IXLSWorkSheets(const IXLSWorkSheets&) = delete;
    IXLSWorkSheets& operator=(const IXLSWorkSheets&) = delete;

    IXLSWorksheet* Add();
    // Positions 1..count + 1; nullptr outside.
    IXLSWorksheet* Insert(int position);
    // nullptr outside 1..count.
    IXLSWorksheet* Item(int position) const;
    IXLSWorksheet* GetItem(int position) const { return Item(position); }
    int Count() const { return static_cast<int>(items_.size()); }
    IXLSWorksheet* ActiveSheet() const { return active_; }
    void SetActiveSheet(IXLSWorksheet* sheet) { active_ = sheet; }
    void DeselectAll();

    std::int32_t SheetIdByName(const std::u16string& name) const;
    std::int32_t IndexOfId(std::uint32_t id) const;
    std::uint32_t NextSheetId() { return ++idCounter_; }
    std::u16string NewSheetName() const;
    // 1 to 31 characters, none of [ : * ? / \ ], and no other sheet (position skipped) of that name.
    bool IsValidName(int position, const std::u16string& name) const;

private:
    TXLSWorkbook* workbook_;
    std::vector<std::unique_ptr<IXLSWorksheet>> items_;
    IXLSWorksheet* active_ = nullptr;
    std::uint32_t idCounter_ = 0;
};
