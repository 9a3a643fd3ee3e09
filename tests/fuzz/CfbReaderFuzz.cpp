// links: xls_cfb
// Opens arbitrary bytes as a compound file and reads everything in it: every storage,
// every stream whole, names looked up in other cases. Whatever opens must read to its
// stated size.

#include "xls/cfb/CompoundFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace xls::cfb;

namespace {

void readStream(Stream& s)
{
    std::vector<std::uint8_t> buffer(4096);
    std::uint64_t total = 0;
    for (;;) {
        std::size_t got = 0;
        if (s.read(buffer.data(), buffer.size(), &got) != CfbOk)
            __builtin_trap(); // an opened stream reads without failure
        if (got == 0)
            break;
        total += got;
    }
    if (total != s.size())
        __builtin_trap();
    std::uint64_t pos = 0;
    if (s.seek(-1, SeekOrigin::End, &pos) == CfbOk && s.size() > 0) {
        std::size_t got = 0;
        if (s.read(buffer.data(), 16, &got) != CfbOk || got != 1)
            __builtin_trap();
    }
}

void walk(Storage& storage, int depth)
{
    std::vector<Element> elements;
    if (storage.elements(elements) != CfbOk || depth > 32)
        return;
    for (const Element& e : elements) {
        if (e.type == ElementType::Storage) {
            Storage sub;
            if (storage.openStorage(e.name, sub) == CfbOk)
                walk(sub, depth + 1);
        } else {
            Stream s;
            if (storage.openStream(e.name, s) == CfbOk)
                readStream(s);
            std::u16string lower = e.name;
            for (char16_t& c : lower)
                if (c >= u'A' && c <= u'Z')
                    c = static_cast<char16_t>(c + 32);
            Stream again;
            storage.openStream(lower, again);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Storage root;
    if (openMemory(data, size, root) != CfbOk)
        return 0;
    walk(root, 0);
    Stream s;
    root.openStream(u"workbook", s);
    root.openStream(u"BOOK", s);
    return 0;
}
