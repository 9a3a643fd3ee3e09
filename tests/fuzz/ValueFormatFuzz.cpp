// links: xls_convert
// Shows a value through any format code: the first 8 bytes are the value (a double), the rest
// the code as UTF-16 units. Every path must end in a text, never in a read past a string, an
// overflow or an endless loop.

#include "xls/core/ValueFormat.h"
#include "xls/convert/WideStream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    std::u16string code((size - 8) / 2, u'\0');
    std::memcpy(code.data(), data + 8, code.size() * 2);
    // Codes of thousands of digit places are legal but only slow the search down.
    if (code.size() > 256)
        return 0;

    for (const Variant& v :
         {Variant(value), Variant::date(value), Variant(static_cast<int>(data[0]) - 128)}) {
        (void)TXLSFormater::FormatValue(v, code, false);
        (void)Utf8Encode(TXLSFormater::FormatValue(v, code, true));
    }
    (void)TXLSFormater::FormatValue(Variant(code), u"0", true);
    (void)TXLSFormater::FormatValue(Variant(value), ConvertLocalDateLetters(code));
    (void)WideProperCase(code);
    (void)WideUpperCase(WideLowerCase(code));
    return 0;
}
