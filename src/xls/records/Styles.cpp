/*
 * Keeps cell styles as list entries whose key tells built-in from user styles, and converts them
 * to and from STYLE records. Each entry names its style XF by index in the XF list, so writing
 * goes through that list's write index and reading adds a reference there. The XF write map has to
 * be built before records are written.
 */
#include "xls/records/Styles.h"

#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSKeys.h"
#include "xls/core/XLSResult.h"
#include "xls/records/XF.h"

TXLSStyles::TXLSStyles(TXLSXFList* xfList) : xfList_(xfList)
{
    SetFirstIndex(0);
}

void TXLSStyles::AddBuiltIn(std::uint8_t number, std::int32_t xf)
{
    auto e = std::make_unique<TXLSStyleEntry>();
    e->key = HexDigits(number, 2);
    e->xf = xf;
    Add(std::move(e));
}

void TXLSStyles::AddNamed(const std::u16string& name, std::int32_t xf)
{
    auto e = std::make_unique<TXLSStyleEntry>();
    e->key = u"XX" + name;
    e->xf = xf;
    Add(std::move(e));
}

TXLSStyleEntry* TXLSStyles::Style(std::int32_t position) const
{
    return static_cast<TXLSStyleEntry*>(GetEntry(FirstIndex() + position));
}

std::unique_ptr<TXLSBlob> TXLSStyles::WriteRecord(std::int32_t position, BiffVersion version) const
{
    const TXLSStyleEntry* e = Style(position);
    if (!e)
        return nullptr;
    // Write indexes count from 1 and the record from 0; the field has twelve bits.
    std::uint16_t x = static_cast<std::uint16_t>((xfList_->GetWriteIndex(e->xf) - 1) & 0xFFF);
    auto rec = std::make_unique<TXLSRecord>(rid::STYLE, 4);
    // No hex number begins with X, so the prefix alone marks a user style.
    if (e->key.rfind(u"XX", 0) != 0) {
        rec->AddWord(static_cast<std::uint16_t>(x | 0x8000));
        rec->AddByte(static_cast<std::uint8_t>(HexField(e->key, 1, 2)));
        rec->AddByte(255);
    } else {
        // The prefix is dropped and the name cut to 255 units, which also fits the one-byte length
        // of BIFF5.
        std::u16string name = SoundUtf16(e->key.substr(2), 255);
        rec->AddWord(x);
        if (version == BiffVersion::Biff5) {
            std::string name8 = WideToAnsi(name, 255);
            rec->AddByte(static_cast<std::uint8_t>(name8.size()));
            rec->AddAnsiString(name8);
        } else {
            rec->AddWord(static_cast<std::uint16_t>(name.size()));
            rec->AddByte(1);
            rec->AddWideString(name);
        }
    }
    rec->Finish();
    return rec;
}

int TXLSStyles::ReadRecord(const TXLSBlob& body, BiffVersion version, std::int32_t xfCount)
{
    try {
        std::uint16_t word = body.GetWord(0);
        std::int32_t xf = word & 0xFFF;
        if (word & 0x8000) {
            std::uint8_t number = body.GetByte(2);
            // A built-in style pointing past the XFs read is skipped, yet the record still counts
            // as read.
            if (xf < xfCount) {
                AddBuiltIn(number, xf);
                xfList_->AddRef(xf);
            }
            return xlsOK;
        }
        std::uint32_t pos = 2;
        std::u16string name =
            body.GetBiffString(pos, version == BiffVersion::Biff5, version != BiffVersion::Biff5);
        if (!name.empty()) {
            AddNamed(name, xf);
            xfList_->AddRef(xf);
        }
        return xlsOK;
    } catch (const EXLSBlobOverflow&) {
        return xlsFail;
    }
}
