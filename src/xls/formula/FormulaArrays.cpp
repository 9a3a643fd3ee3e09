/*
 * Stores the values of a formula's array constants and converts them to and from the bytes that
 * follow the token stream. ReadArray is the single parser: Read uses it to keep arrays, ValuesSize
 * to measure one without keeping it, so both accept the same bytes. Write puts the arrays out in
 * stored order for either BIFF version, and Size measures by running Write. Callers count rows,
 * columns and arrays from 1, while the vectors beneath count from 0.
 */
#include "xls/formula/FormulaArrays.h"
#include "xls/core/XLSResult.h"

#include "xls/core/BiffWrite.h"
#include "xls/formula/FormulaBytes.h"

const TXLSFormulatArrayItem* TXLSFormulatArray::Get(std::int32_t row, std::int32_t column) const
{
    if (row < 1 || row > rows_ || column < 1 || column > columns_)
        return nullptr;
    // In a three-column array, row 2, column 3 is item 1 x 3 + 2 = 5.
    const auto at = static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
                    static_cast<std::size_t>(column - 1);
    // The vector may be shorter than rows x columns, so a place inside the bounds can still have
    // no item; Write puts such a place out as empty.
    return at < items_.size() ? &items_[at] : nullptr;
}

void TXLSFormulatArray::Set(std::int32_t row, std::int32_t column, TXLSFormulatArrayItem item)
{
    if (row < 1 || row > rows_ || column < 1 || column > columns_)
        return;
    const auto at = static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
                    static_cast<std::size_t>(column - 1);
    // Grows just far enough for this item; places skipped on the way get default items, whose kind
    // is empty.
    if (items_.size() <= at)
        items_.resize(at + 1);
    items_[at] = std::move(item);
}

const TXLSFormulatArray* TXLSFormulatArrays::Get(int i) const
{
    return i >= 1 && i <= Count() ? &arrays_[i - 1] : nullptr;
}

TXLSFormulatArray& TXLSFormulatArrays::Add(TXLSFormulatArray array)
{
    arrays_.push_back(std::move(array));
    // The reference points into the vector, so a later Add or Read may invalidate it.
    return arrays_.back();
}

// One array constant from the reader: its counts, then its items, kept in array when one is given
// (else passed over); false when the data ends inside it or an item is of an unknown kind.
bool TXLSFormulatArrays::ReadArray(TXLSFormulaBytes& in, BiffVersion version, TXLSFormulatArray* array)
{
    const bool biff8 = version == BiffVersion::Biff8;
    std::int32_t columns = in.U8();
    std::int32_t rows = in.U16();
    if (biff8) {
        // BIFF8 stores both counts less one: the bytes 02 01 00 mean three columns and two rows.
        ++columns;
        ++rows;
    } else if (columns == 0) {
        // BIFF5 stores the column count itself in one byte, where 256 wraps to 0.
        columns = 256;
    }
    if (!in.Ok())
        return false;
    if (array)
        *array = TXLSFormulatArray(rows, columns);
    // Items are added as the data holds them, so a header alone allocates nothing.
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    for (std::size_t i = 0; i < count; ++i) {
        TXLSFormulatArrayItem item;
        item.kind = in.U8();
        switch (item.kind) {
        case arrayItemEmpty:
            // An empty item still has eight bytes after its kind, as many as a number; booleans
            // and errors reach the same eight with one value byte and seven of padding.
            in.Skip(8);
            item.value = Variant::null();
            break;
        case arrayItemNumber:
            item.value = Variant(in.F64());
            break;
        case arrayItemString: {
            // The length counts characters, in a word for BIFF8 and in a byte for BIFF5.
            const std::size_t n = biff8 ? in.U16() : in.U8();
            if (array)
                item.value = Variant(in.Text(n, version));
            else if (biff8)
                in.Skip(n * ((in.U8() & 1) ? 2 : 1)); // an option byte: bit 0, two bytes a character
            else
                in.Skip(n);
            break;
        }
        case arrayItemBoolean:
            item.value = Variant(in.U8() != 0);
            in.Skip(7);
            break;
        case arrayItemError:
            item.value = Variant(static_cast<int>(in.U8()));
            in.Skip(7);
            break;
        default:
            // The size of an unknown kind is not known either, so the items after it could not be
            // found.
            return false;
        }
        // Checked before the item is stored, so a value cut short by the end of the data is not
        // kept.
        if (!in.Ok())
            return false;
        if (array)
            array->items_.push_back(std::move(item));
    }
    return true;
}

std::size_t TXLSFormulatArrays::ValuesSize(std::span<const std::uint8_t> data, std::size_t at,
                                           BiffVersion version)
{
    TXLSFormulaBytes in(data, at, data.size());
    // 0 cannot be mistaken for a real size, because the counts alone take three bytes.
    return ReadArray(in, version, nullptr) ? in.Position() - at : 0;
}

int TXLSFormulatArrays::Read(std::span<const std::uint8_t> data, std::size_t& position, BiffVersion version,
                             std::size_t limit)
{
    TXLSFormulaBytes in(data, position, data.size());
    for (std::size_t read = 0; read < limit && !in.AtEnd(); ++read) {
        TXLSFormulatArray array;
        if (!ReadArray(in, version, &array))
            return xlsFail;
        arrays_.push_back(std::move(array));
    }
    // Reached only when every array was read whole; after a failure the caller's position is
    // unchanged.
    position = in.Position();
    return xlsOK;
}

void TXLSFormulatArrays::Write(std::vector<std::uint8_t>& out, BiffVersion version) const
{
    const bool biff8 = version == BiffVersion::Biff8;
    auto u8 = [&out](std::uint32_t v) { out.push_back(static_cast<std::uint8_t>(v)); };
    auto u16 = [&u8](std::uint32_t v) {
        u8(v);
        u8(v >> 8);
    };
    for (const TXLSFormulatArray& array : arrays_) {
        if (biff8) {
            u8(static_cast<std::uint32_t>(array.columns_ - 1));
            u16(static_cast<std::uint32_t>(array.rows_ - 1));
        } else {
            u8(static_cast<std::uint32_t>(array.columns_)); // 256 gives 0
            u16(static_cast<std::uint32_t>(array.rows_));
        }
        for (std::int32_t r = 1; r <= array.rows_; ++r) {
            for (std::int32_t c = 1; c <= array.columns_; ++c) {
                const TXLSFormulatArrayItem* item = array.Get(r, c);
                const std::uint8_t kind = item ? item->kind : std::uint8_t{arrayItemEmpty};
                u8(kind);
                switch (kind) {
                case arrayItemNumber: {
                    std::uint8_t bytes[8];
                    biff::putDouble(bytes, item->value.asDouble());
                    out.insert(out.end(), bytes, bytes + 8);
                    break;
                }
                case arrayItemString:
                    if (biff8) {
                        const std::u16string s = item->value.asString().substr(0, 0xFFFF);
                        u16(static_cast<std::uint32_t>(s.size()));
                        // Option byte 1: the text is written with two bytes a character, whatever
                        // it holds.
                        u8(1);
                        for (char16_t ch : s)
                            u16(ch);
                    } else {
                        // Cut after the conversion, because the length byte counts ANSI bytes and
                        // not UTF-16 units.
                        const std::string s = WideToAnsi(item->value.asString()).substr(0, 255);
                        u8(static_cast<std::uint32_t>(s.size()));
                        out.insert(out.end(), s.begin(), s.end());
                    }
                    break;
                case arrayItemBoolean:
                case arrayItemError:
                    u8(static_cast<std::uint32_t>(item->value.asInteger()));
                    out.insert(out.end(), 7, 0);
                    break;
                case arrayItemEmpty:
                    out.insert(out.end(), 8, 0);
                    break;
                default:
                    break;
                }
            }
        }
    }
}

std::size_t TXLSFormulatArrays::Size(BiffVersion version) const
{
    std::vector<std::uint8_t> bytes;
    // Measured on real output, so the size cannot drift from what Write appends.
    Write(bytes, version);
    return bytes.size();
}
