/*
 * Copies a tree of storages and streams of a compound file into memory and writes it out again
 * under the same names. On Load a storage lists its elements, makes a child for each and lets the
 * child load itself from the opened storage, so nested storages recurse; Save walks the children
 * in the same order. The first failure ends either walk and is passed up.
 */
#include "xls/model/FileItems.h"

#include "xls/core/XLSResult.h"

#include <limits>

using namespace xls::cfb;

std::unique_ptr<TXLSFileStream> TXLSFileStream::CreateSized(std::u16string name, std::uint32_t size)
{
    auto stream = std::make_unique<TXLSFileStream>(std::move(name));
    stream->size_ = size;
    stream->sizeUnknown_ = false;
    return stream;
}

int TXLSFileStream::Load(Storage& parent)
{
    Stream stream;
    if (parent.openStream(Name(), stream) != CfbOk)
        return xlsFail;
    std::uint64_t size = sizeUnknown_ ? stream.size() : size_;
    if (size > std::numeric_limits<std::uint32_t>::max())
        return xlsFail;
    data_.resize(std::size_t(size));
    std::size_t done = 0;
    if (stream.read(data_.data(), data_.size(), &done) != CfbOk)
        return xlsFail;
    // A read that ends early is no failure: the buffer shrinks to the bytes that arrived, and Save
    // writes just those.
    data_.resize(done);
    return xlsOK;
}

int TXLSFileStream::Save(Storage& parent) const
{
    Stream stream;
    if (parent.createStream(Name(), stream) != CfbOk)
        return xlsFail;
    return stream.write(data_.data(), data_.size()) == CfbOk ? xlsOK : xlsFail;
}

int TXLSFileStorage::Load(Storage& parent)
{
    Storage storage;
    std::vector<Element> elements;
    if (parent.openStorage(Name(), storage) != CfbOk || storage.elements(elements) != CfbOk)
        return xlsFail;
    for (const Element& e : elements) {
        std::unique_ptr<TXLSFileItem> child;
        if (e.type == ElementType::Storage)
            child = std::make_unique<TXLSFileStorage>(e.name);
        else
            child = TXLSFileStream::CreateSized(e.name, std::uint32_t(e.size));
        // The reference stays good after the move, as the child itself keeps its place on the
        // heap.
        TXLSFileItem& item = *child;
        children_.push_back(std::move(child));
        const int r = item.Load(storage);
        if (r != xlsOK)
            return r;
    }
    return xlsOK;
}

int TXLSFileStorage::Save(Storage& parent) const
{
    Storage storage;
    if (parent.createStorage(Name(), storage) != CfbOk)
        return xlsFail;
    for (const auto& child : children_) {
        const int r = child->Save(storage);
        if (r != xlsOK)
            return r;
    }
    return xlsOK;
}
