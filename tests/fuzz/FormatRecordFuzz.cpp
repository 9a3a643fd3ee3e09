// links: xls
// Reads arbitrary bytes as FONT, FORMAT, XF and SST record bodies the way a reader does, puts what
// parses into the format tables and writes it back. Short or malformed bodies must end in
// EXLSBlobOverflow or a -1 result, never in a read past the data.

#include "xls/records/SST.h"
#include "xls/records/XF.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const BiffVersion version = (data[0] & 1) ? BiffVersion::Biff5 : BiffVersion::Biff8;
    TXLSBlob body;
    body.AddBytes(data + 1, static_cast<std::uint32_t>(size - 1));

    TXLSXFList xfs;
    xfs.SetDefaults();
    try {
        std::int32_t font = xfs.Fonts().AddKey(0, TXLSFontList::KeyFromRecord(body, version));
        xfs.Fonts().BuildWriteMap();
        for (std::int32_t p = 0; p < xfs.Fonts().WrittenCount(); ++p)
            xfs.Fonts().WriteRecord(p, version);
        (void)xfs.Fonts().GetName(font);
    } catch (const EXLSBlobOverflow&) {
    }
    try {
        std::int32_t xf = xfs.AddKey(0, TXLSXFList::KeyFromRecord(body, version));
        xfs.GetInteriorColor(xf);
        xfs.GetBorderColor(xf, 0x3F);
        xfs.SetFontBold(xf, true, true);
        xfs.SetBorderLineStyle(xf, 0x3F, true, 1);
        xfs.ImportXF(xfs.ExportXF(xf));
        xfs.BuildIndexMaps();
        for (std::int32_t p = 0; p < xfs.WrittenCount(); ++p)
            xfs.WriteRecord(p, version);
    } catch (const EXLSBlobOverflow&) {
    }
    if (xfs.NumFormats().ReadRecord(body, version) == 1)
        xfs.NumFormats().WriteRecord(body.GetWord(0), version);
    if (xfs.Styles().ReadRecord(body, version, xfs.Count()) == 1) {
        xfs.BuildIndexMaps();
        for (std::int32_t p = 0; p < xfs.Styles().Count(); ++p)
            xfs.Styles().WriteRecord(p, version);
    }
    // SST: the body cut into pieces every n bytes (n from the second byte), as record and CONTINUEs.
    std::vector<TXLSBlob> pieces(1);
    std::uint32_t cut = size > 1 ? data[1] % 32 + 1 : 1;
    for (std::uint32_t i = 0; i < body.GetLength(); ++i) {
        if (i > 0 && i % cut == 0)
            pieces.emplace_back();
        pieces.back().AddByte(body.GetByte(i));
    }
    std::vector<std::u16string> texts;
    TXLSStringTable::ReadRecords(pieces, texts);
    TXLSStringTable strings;
    for (const auto& text : texts)
        strings.AddString(text);
    TXLSBlobList list;
    strings.WriteRecords(list, 0);
    std::u16string text;
    std::uint32_t used = 0;
    TXLSBlobList raw;
    raw.AppendBlob(body);
    for (std::uint32_t offset = 0; offset < body.GetLength() && offset < 64; ++offset)
        raw.ReadString(offset, data[0], text, used);
    return 0;
}
