#pragma once

#include "xls/core/BiffVersion.h"
#include "xls/core/Variant.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TXLSFormulaBytes;

// Kinds of an array constant's item.
enum : std::uint8_t {
    arrayItemEmpty = 0,
    arrayItemNumber = 1,
    arrayItemString = 2,
    arrayItemBoolean = 4,
    arrayItemError = 16,
};

// One value of an array constant; an error keeps its BIFF code as an integer.
struct TXLSFormulatArrayItem {
    Variant value;
    std::uint8_t kind = arrayItemEmpty;
};

// The values of one array constant, row by row; items not held read as empty.
class TXLSFormulatArray {
public:
    TXLSFormulatArray(std::int32_t rows = 1, std::int32_t columns = 1) : rows_(rows), columns_(columns) {}

    std::int32_t Rows() const { return rows_; }
    std::int32_t Columns() const { return columns_; }
    // 1-based; nullptr where no item is held.
    const TXLSFormulatArrayItem* Get(std::int32_t row, std::int32_t column) const;
    void Set(std::int32_t row, std::int32_t column, TXLSFormulatArrayItem item);

private:
    friend class TXLSFormulatArrays;
    std::int32_t rows_, columns_;
    std::vector<TXLSFormulatArrayItem> items_; // (row - 1) x columns + (column - 1)
};

// The array constants of one formula, in the order of their tokens; their values follow the
// token stream of a record.
class TXLSFormulatArrays {
public:
    int Count() const { return static_cast<int>(arrays_.size()); }
    // 1-based; nullptr outside 1..Count.
    const TXLSFormulatArray* Get(int i) const;
    TXLSFormulatArray& Add(TXLSFormulatArray array);

    // Reads arrays from the position, at most limit of them, up to the end of the data; 1, or -1
    // when the data ends inside an array or an item is of an unknown kind (what was read before
    // stays).
    int Read(std::span<const std::uint8_t> data, std::size_t& position, BiffVersion version,
             std::size_t limit = SIZE_MAX);
    // Appends the values of every array.
    void Write(std::vector<std::uint8_t>& out, BiffVersion version) const;
    // Bytes Write appends.
    std::size_t Size(BiffVersion version) const;
    // The size of the values of one array constant at `at` (its column and row counts, then its
    // items), as Read reads them; 0 when they run past the end of the data or hold an item of a
    // kind arrays do not have.
    static std::size_t ValuesSize(std::span<const std::uint8_t> data, std::size_t at, BiffVersion version);

private:
    // One array's values from the reader, kept in array when one is given, else passed over; false
    // when the data ends inside them or an item is of an unknown kind.
    static bool ReadArray(TXLSFormulaBytes& in, BiffVersion version, TXLSFormulatArray* array);

    std::vector<TXLSFormulatArray> arrays_;
};
