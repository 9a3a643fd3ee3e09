#pragma once

#include "xls/cfb/CompoundFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Parts of a workbook file that the library carries without reading them (the macro project
// storage, the controls stream): copied into memory when a file is read and written back unchanged
// into the file saved from it.
class TXLSFileItem {
public:
    explicit TXLSFileItem(std::u16string name) : name_(std::move(name)) {}
    virtual ~TXLSFileItem() = default;
    const std::u16string& Name() const { return name_; }
    // From / into the storage that holds the item: 1, or -1 when it cannot be opened or created.
    virtual int Load(xls::cfb::Storage& parent) = 0;
    virtual int Save(xls::cfb::Storage& parent) const = 0;

private:
    std::u16string name_;
};

class TXLSFileStream : public TXLSFileItem {
public:
    // Of a size the storage's directory gives; without it, the stream is read to its end.
    static std::unique_ptr<TXLSFileStream> CreateSized(std::u16string name, std::uint32_t size);
    explicit TXLSFileStream(std::u16string name) : TXLSFileItem(std::move(name)) {}
    int Load(xls::cfb::Storage& parent) override;
    int Save(xls::cfb::Storage& parent) const override;
    const std::vector<std::uint8_t>& Data() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
    std::uint32_t size_ = 0;
    bool sizeUnknown_ = true;
};

class TXLSFileStorage : public TXLSFileItem {
public:
    explicit TXLSFileStorage(std::u16string name) : TXLSFileItem(std::move(name)) {}
    int Load(xls::cfb::Storage& parent) override;
    int Save(xls::cfb::Storage& parent) const override;
    const std::vector<std::unique_ptr<TXLSFileItem>>& Children() const { return children_; }

private:
    std::vector<std::unique_ptr<TXLSFileItem>> children_;
};
