/*
 * Reads and writes the records behind a sheet drawing's shapes: properties and anchors in
 * MSODRAWING data, object data in OBJ, text in TXO. On reading, an OBJ body is split into
 * sub-records and ReadObj keeps those its kind of shape needs, with formulas held both as bytes
 * and decoded. On writing, WriteDrawing puts out the shape's container, whose length comes from
 * GetSize, and WriteObjects follows with the object records. Formulas are compiled again at that
 * point, which is how changes made through ForEachFormula reach the file.
 */
#include "xls/drawing/Shapes.h"

#include "xls/core/BiffWrite.h"
#include "xls/core/RecordIds.h"
#include "xls/core/XLSResult.h"
#include "xls/drawing/Chart.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/formula/FormulaBook.h"

#include <algorithm>
#include <functional>

namespace {

// OBJ sub-record types.
constexpr std::uint16_t ftEnd = 0x00, ftCf = 0x07, ftPioGrbit = 0x08, ftPictFmla = 0x09, ftSbs = 0x0C,
                        ftSbsFmla = 0x0E, ftLbsData = 0x13, ftCmo = 0x15;

// Visits the sub-records of an OBJ body until ftEnd or the end of the body. The list data
// sub-record runs to the end of the body whatever its length field says.
void WalkObj(const TXLSBlob& body,
             const std::function<void(std::uint16_t, std::uint32_t, std::uint32_t)>& visit)
{
    const std::uint32_t length = body.GetLength();
    std::uint32_t at = 0;
    // Four bytes, type and length, must be left for another header. This also keeps length - at -
    // 4 below from wrapping under zero.
    while (at + 4 <= length) {
        const std::uint16_t ft = body.GetWord(at);
        std::uint32_t cb = body.GetWord(at + 2);
        if (ft == ftEnd)
            return;
        // In a body of 100 bytes with the list data's header at 46, cb becomes 50 and the walk
        // ends at 100.
        if (ft == ftLbsData)
            cb = length - at - 4;
        // A length that runs past the body ends the walk quietly; the sub-records visited before
        // it stay in effect.
        if (cb > length - at - 4)
            return;
        visit(ft, at + 4, cb);
        at += 4 + cb;
    }
}

std::unique_ptr<TXLSBlob> Part(const TXLSBlob& body, std::uint32_t at, std::uint32_t count)
{
    auto part = std::make_unique<TXLSBlob>(count);
    if (count)
        part->AppendBlobPart(body, at, count);
    return part;
}

// Writes cb as given, without comparing it to the body. With a null body the caller has to append
// the cb bytes itself.
void AddSub(TXLSBlob& obj, std::uint16_t ft, std::uint16_t cb, const TXLSBlob* body)
{
    obj.AddWord(ft);
    obj.AddWord(cb);
    if (body)
        obj.AppendBlob(*body);
}

void Flush(TXLSBlobList& pieces, std::unique_ptr<TXLSRecord> record, std::uint16_t maxData)
{
    record->Finish();
    AddSplitRecord(pieces, std::move(record), maxData);
}

// The offset at points behind the sub-record's four byte header, while countAt is counted from the
// start of the copied data. When decoding fails the body is still kept, so it can be written back
// as read.
std::unique_ptr<TObjFormula> ReadFormula(const TXLSBlob& body, std::uint16_t ft, std::uint32_t at,
                                         std::uint32_t cb, std::uint32_t countAt, TXLSFormulaBook* book)
{
    auto formula = std::make_unique<TObjFormula>();
    formula->type = ft;
    formula->body = Part(body, at, cb);
    formula->countAt = countAt;
    formula->Decode(book);
    return formula;
}

// A negative cb means the length of the built body; the list data passes a fixed length field
// instead.
void AddFormula(TXLSBlob& obj, const TObjFormula& formula, TXLSFormulaBook* book, std::int32_t cb = -1)
{
    const std::unique_ptr<TXLSBlob> body = formula.Build(book);
    AddSub(obj, formula.type, static_cast<std::uint16_t>(cb < 0 ? body->GetLength() : std::uint32_t(cb)),
           body.get());
}

} // namespace

void TObjFormula::Decode(TXLSFormulaBook* book)
{
    // Cleared first, so that an early return cannot leave the formula of an earlier body behind.
    formula.reset();
    if (!book || !body || body->GetLength() < countAt + 6)
        return;
    // The top bit is not part of the count. With countAt 2, the count is at bytes 2 and 3, four
    // bytes follow, and the tokens start at 8; a count of 5 therefore needs a body of at least 13
    // bytes.
    const std::uint32_t count = body->GetWord(countAt) & 0x7FFF;
    if (count == 0 || countAt + 6 + count > body->GetLength())
        return;
    std::size_t at = countAt + 6;
    auto decoded =
        book->DecodeFormulaAt(std::span(body->GetData(), body->GetLength()), at, count, BiffVersion::Biff8);
    // These formulas hold one reference; array values have no place here.
    if (decoded && !decoded->HasArrayConstants())
        formula = std::move(decoded);
}

std::unique_ptr<TXLSBlob> TObjFormula::Build(TXLSFormulaBook* book) const
{
    std::vector<std::uint8_t> tokens;
    const std::uint32_t length = body ? body->GetLength() : 0;
    auto out = std::make_unique<TXLSBlob>(length);
    // Without a formula, a body or a book, or when compiling fails, the bytes go out as they were
    // read. The first two bytes of the compiled tokens are left out below, since the count is
    // written separately.
    if (!formula || !body || !book ||
        book->BuildTokens(*formula, BiffVersion::Biff8, 0, 0, classValue, tokens) != 1 || tokens.size() < 2) {
        if (length)
            out->AppendBlob(*body);
        return out;
    }
    const std::uint32_t oldCount = body->GetWord(countAt) & 0x7FFF;
    const auto newCount = static_cast<std::uint32_t>(tokens.size() - 2);
    // With countAt 0 there is no size word in front. Otherwise the size changes by the difference
    // in tokens: size 12 with 5 old and 7 new token bytes becomes 14. A shorter formula works too,
    // as the unsigned difference wraps back when cut to 16 bits.
    if (countAt >= 2) {
        out->AddWord(static_cast<std::uint16_t>(body->GetWord(0) + newCount - oldCount));
        if (countAt > 2)
            out->AppendBlobPart(*body, 2, countAt - 2);
    }
    // The top bit that Decode masks off is carried over, as are the four bytes between the count
    // and the tokens.
    out->AddWord(static_cast<std::uint16_t>(newCount | (body->GetWord(countAt) & 0x8000)));
    out->AppendBlobPart(*body, countAt + 2, 4);
    out->AddBytes(tokens.data() + 2, newCount);
    // What follows the old tokens is kept; for list data that holds the line count, the selection
    // and the kind that ListClass reads.
    const std::uint32_t rest = countAt + 6 + oldCount;
    if (rest < length)
        out->AppendBlobPart(*body, rest, length - rest);
    return out;
}

TMsoShapeContainer::~TMsoShapeContainer() = default;

TMsoFbtOpt& TMsoShapeContainer::Opt()
{
    if (!opt_)
        opt_ = std::make_unique<TMsoFbtOpt>();
    return *opt_;
}

// Unlike the first property table, a missing second one is neither counted by GetSize nor written.
TMsoFbtOpt& TMsoShapeContainer::SecondOpt()
{
    if (!opt2_)
        opt2_ = std::make_unique<TMsoFbtOpt>(fbt::TertiaryOpt);
    return *opt2_;
}

TMsoFbtClientAnchor& TMsoShapeContainer::Anchor()
{
    if (!anchor_)
        anchor_ = std::make_unique<TMsoFbtClientAnchor>();
    return *anchor_;
}

// Adds the container's header (8), the shape record (16), the properties, the anchor (26) and the
// empty ClientData header (8): 66 bytes for a shape without properties. It has to agree with what
// WriteDrawing puts out, because the lengths of the enclosing containers are summed from it.
std::uint32_t TMsoShapeContainer::GetSize() const
{
    const std::uint32_t opt = opt_ ? opt_->GetSize() : 8;
    return 8 + 16 + opt + 26 + 8 + (opt2_ ? opt2_->GetSize() : 0);
}

int TMsoShapeContainer::ReadObj(const TXLSBlob& body)
{
    // The result stays a failure until a common part of at least 6 bytes is seen; a picture
    // formula alone does not make the object read.
    int result = xlsFail;
    WalkObj(body, [&](std::uint16_t ft, std::uint32_t at, std::uint32_t cb) {
        if (ft == ftCmo && cb >= 6) {
            objectType = body.GetWord(at);
            objectId = body.GetWord(at + 2);
            objectOptions = body.GetWord(at + 4);
            result = xlsOK;
        } else if (ft == ftPictFmla) {
            pictureFormula = ReadFormula(body, ft, at, cb, 2, Formulas());
        }
    });
    objectRead = result == xlsOK;
    return result;
}

// Bit 0x2 of property 0x03BF means hidden; a shape without a property table counts as visible.
bool TMsoShapeContainer::GetVisible() const
{
    return !opt_ || (opt_->GetValue(0x03BF) & 0x2) == 0;
}

void TMsoShapeContainer::SetVisible(bool visible)
{
    // The other bits of the property are kept: showing a shape with 0x00020002 leaves 0x00020000.
    const std::uint32_t v = Opt().GetValue(0x03BF);
    Opt().SetValue(0x03BF, visible ? v & ~0x2u : v | 0x2u);
}

void TMsoShapeContainer::WriteDrawing(TXLSBlob& blob) const
{
    // GetSize is virtual: for notes and check boxes it includes 8 bytes for the ClientTextbox
    // header, which WriteText writes later in a record of its own. Missing properties or a missing
    // anchor are written as empty records, since GetSize counts them regardless.
    WriteMsoHeader(blob, 0xF, 0, GetSize() - 8, fbt::SpContainer);
    sp_.WriteTo(blob);
    if (opt_)
        opt_->WriteTo(blob);
    else
        TMsoFbtOpt().WriteTo(blob);
    if (opt2_)
        opt2_->WriteTo(blob);
    if (anchor_)
        anchor_->WriteTo(blob);
    else
        TMsoFbtClientAnchor().WriteTo(blob);
    WriteMsoHeader(blob, 0, 0, 0, fbt::ClientData);
}

// Moves the property tables, anchor and formula out of the other shape, which is left without
// them. The drawing pointer is not taken over, so both shapes should be made for the same drawing.
void TMsoShapeContainer::TakeRecords(TMsoShapeContainer& from)
{
    sp_ = from.sp_;
    opt_ = std::move(from.opt_);
    opt2_ = std::move(from.opt2_);
    anchor_ = std::move(from.anchor_);
    pictureFormula = std::move(from.pictureFormula);
    objectId = from.objectId;
    objectType = from.objectType;
    objectOptions = from.objectOptions;
    objectRead = from.objectRead;
    width = from.width;
    height = from.height;
}

void TMsoShapeContainer::ForEachFormula(const std::function<void(TXLSCompiledFormula&)>& visit)
{
    if (pictureFormula && pictureFormula->formula)
        visit(*pictureFormula->formula);
}

TXLSFormulaBook* TMsoShapeContainer::Formulas() const
{
    return drawing_ ? drawing_->formulas : nullptr;
}

// The 18 bytes of the common part are three words (type, id, options) and twelve zero bytes. The
// record is left open: the caller adds its sub-records and then flushes it.
std::unique_ptr<TXLSRecord> TMsoShapeContainer::StartObj(std::uint16_t options) const
{
    auto obj = std::make_unique<TXLSRecord>(rid::OBJ, 26);
    obj->AddWord(ftCmo);
    obj->AddWord(18);
    obj->AddWord(objectType);
    obj->AddWord(objectId);
    obj->AddWord(options);
    for (int i = 0; i < 6; ++i)
        obj->AddWord(0);
    return obj;
}

void TMsoShapeContainer::WriteSimpleObj(TXLSBlobList& pieces, std::uint16_t options, std::int32_t cf,
                                        std::int32_t pioGrbit) const
{
    auto obj = StartObj(options);
    // A negative value leaves the sub-record out, which is why these are wider than the words they
    // are written as.
    if (cf >= 0) {
        AddSub(*obj, ftCf, 2, nullptr);
        obj->AddWord(static_cast<std::uint16_t>(cf));
    }
    if (pioGrbit >= 0) {
        AddSub(*obj, ftPioGrbit, 2, nullptr);
        obj->AddWord(static_cast<std::uint16_t>(pioGrbit));
    }
    if (pictureFormula && pictureFormula->body)
        AddFormula(*obj, *pictureFormula, Formulas());
    AddSub(*obj, ftEnd, 0, nullptr);
    Flush(pieces, std::move(obj), biff8MaxRecordData);
}

void TMsoShapeContainer::WriteText(TXLSBlobList& pieces, std::uint16_t maxData, const std::u16string& text,
                                   std::uint16_t options)
{
    auto box = std::make_unique<TXLSRecord>(rid::MSODRAWING, 8);
    WriteMsoHeader(*box, 0, 0, 0, fbt::ClientTextbox);
    Flush(pieces, std::move(box), maxData);
    // Text beyond 32767 UTF-16 units is cut, so the count fits its word.
    const std::u16string shown = text.substr(0, std::min<std::size_t>(text.size(), 32767));
    const auto count = static_cast<std::uint16_t>(shown.size());
    auto txo = std::make_unique<TXLSRecord>(rid::TXO, 18);
    txo->AddWord(options);
    txo->AddWord(0);
    for (int i = 0; i < 3; ++i)
        txo->AddWord(0);
    txo->AddWord(count);
    // The 16 bytes are the two formatting runs of 8 bytes written at the end. Empty text has none,
    // and no CONTINUE records follow it.
    txo->AddWord(count ? 16 : 0);
    txo->AddDWord(0);
    Flush(pieces, std::move(txo), maxData);
    if (!count)
        return;
    // Each text CONTINUE carries its own option byte.
    const std::size_t perRecord = (maxData - 1u) / 2;
    // With a maxData of 8224, perRecord is 4111 characters: 8222 bytes and the option byte make
    // 8223, so no character is split over two records.
    for (std::size_t at = 0; at < shown.size(); at += perRecord) {
        const std::u16string part = shown.substr(at, perRecord);
        auto piece =
            std::make_unique<TXLSRecord>(rid::CONTINUE, static_cast<std::uint32_t>(1 + 2 * part.size()));
        piece->AddByte(1);
        piece->AddWideString(part);
        Flush(pieces, std::move(piece), maxData);
    }
    auto runs = std::make_unique<TXLSRecord>(rid::CONTINUE, 16);
    // One run starts at the first character and the other stands at the end of the text.
    for (std::uint16_t at : {std::uint16_t{0}, count}) {
        runs->AddWord(at);
        runs->AddWord(0);
        runs->AddDWord(0);
    }
    Flush(pieces, std::move(runs), maxData);
}

// A note's visibility is held twice, in the shape's property and in the options of its NOTE
// record; both are changed here so that they agree.
void TMSOShapeTextBox::SetVisible(bool visible)
{
    TMsoShapeContainer::SetVisible(visible);
    noteOptions = static_cast<std::uint16_t>(visible ? noteOptions | 0x2 : noteOptions & ~0x2);
}

void TMSOShapeTextBox::WriteObjects(TXLSBlobList& pieces, std::uint16_t maxData) const
{
    auto obj = StartObj(0x6011);
    AddSub(*obj, ftEnd, 0, nullptr);
    Flush(pieces, std::move(obj), maxData);
    WriteText(pieces, maxData, text, 0x0012);
}

int TMSOShapePictureFrame::ReadObj(const TXLSBlob& body)
{
    const int r = TMsoShapeContainer::ReadObj(body);
    // A new frame has defaults for both values. Setting them to -1 here makes sub-records missing
    // from the file stay missing when it is saved.
    cf = pioGrbit = -1;
    WalkObj(body, [&](std::uint16_t ft, std::uint32_t at, std::uint32_t cb) {
        if (ft == ftCf && cb >= 2)
            cf = body.GetWord(at);
        else if (ft == ftPioGrbit && cb >= 2)
            pioGrbit = body.GetWord(at);
    });
    return r;
}

void TMSOShapePictureFrame::SetVisible(bool visible)
{
    const TMsoFbtOptItem* item = Opt().Find(0x03BF);
    // Without the property the value starts from 0x00080000. Hiding sets both bits and gives
    // 0x000A0002; showing clears both and gives 0x00080000 again.
    const std::uint32_t v = item ? item->value : 0x00080000;
    Opt().SetValue(0x03BF, visible ? v & ~0x00020002u : v | 0x00020002u);
}

void TMSOShapePictureFrame::WriteObjects(TXLSBlobList& pieces, std::uint16_t) const
{
    WriteSimpleObj(pieces, 0x6011, cf, pioGrbit);
}

TMSOShapeChart::~TMSOShapeChart() = default;

void TMSOShapeChart::WriteObjects(TXLSBlobList& pieces, std::uint16_t maxData) const
{
    WriteSimpleObj(pieces, 0x6011, -1, -1);
    if (chart) {
        // the kept records end before the chart's EOF
        chart->WriteRecords(pieces, BiffVersion::Biff8, maxData);
        pieces.AddBlob(biff::words(rid::EOF_, {}));
    }
}

void TMSOShapeCheckBox::WriteObjects(TXLSBlobList& pieces, std::uint16_t maxData) const
{
    WriteSimpleObj(pieces, objectOptions, -1, -1);
    WriteText(pieces, maxData, text, 0x0222);
}

int TMSOShapePicture::ReadObj(const TXLSBlob& body)
{
    const int r = TMsoShapeContainer::ReadObj(body);
    // Both values start at -1, so a sub-record that is absent here is not written later.
    WalkObj(body, [&](std::uint16_t ft, std::uint32_t at, std::uint32_t cb) {
        if (ft == ftCf && cb >= 2)
            cf = body.GetWord(at);
        else if (ft == ftPioGrbit && cb >= 2)
            pioGrbit = body.GetWord(at);
    });
    return r;
}

void TMSOShapePicture::WriteObjects(TXLSBlobList& pieces, std::uint16_t) const
{
    WriteSimpleObj(pieces, objectOptions, cf, pioGrbit);
}

int TMSOShapeListControl::ReadObj(const TXLSBlob& body)
{
    const int r = TMsoShapeContainer::ReadObj(body);
    WalkObj(body, [&](std::uint16_t ft, std::uint32_t at, std::uint32_t cb) {
        if (ft == ftSbs)
            sbs = Part(body, at, cb);
        else if (ft == ftSbsFmla)
            sbsFormula = ReadFormula(body, ft, at, cb, 0, Formulas());
        else if (ft == ftLbsData)
            lbsData = ReadFormula(body, ft, at, cb, 2, Formulas());
    });
    return r;
}

std::uint8_t TMSOShapeListControl::ListClass() const
{
    // the list data: the formula's size and the formula, the line count, the selection, a byte of
    // flags, then the kind
    const TXLSBlob* body = lbsData ? lbsData->body.get() : nullptr;
    if (!body || body->GetLength() < 2)
        return 0;
    // The 5 bytes skipped are the line count (2), the selection (2) and the flags (1). A formula
    // size of 12 puts the kind at 2 + 12 + 5 = 19; without a formula it is byte 7.
    const std::uint32_t at = 2u + body->GetWord(0) + 5;
    return at < body->GetLength() ? body->GetByte(at) : 0;
}

void TMSOShapeListControl::ForEachFormula(const std::function<void(TXLSCompiledFormula&)>& visit)
{
    TMsoShapeContainer::ForEachFormula(visit);
    for (TObjFormula* f : {sbsFormula.get(), lbsData.get()})
        if (f && f->formula)
            visit(*f->formula);
}

void TMSOShapeListControl::WriteObjects(TXLSBlobList& pieces, std::uint16_t maxData) const
{
    auto obj = StartObj(objectOptions);
    if (sbs) {
        AddSub(*obj, ftSbs, static_cast<std::uint16_t>(sbs->GetLength()), sbs.get());
    } else {
        AddSub(*obj, ftSbs, 20, nullptr);
        for (std::uint16_t v : {0, 0, 0, 0, 100, 1, 10, 0, 16, 1})
            obj->AddWord(v);
    }
    if (sbsFormula)
        AddFormula(*obj, *sbsFormula, Formulas());
    if (lbsData) {
        // The length field is a fixed number, not the body's length, and no ftEnd follows: WalkObj
        // takes the list data up to the end of the body.
        AddFormula(*obj, *lbsData, Formulas(), 0x1FDE);
    } else {
        AddSub(*obj, ftLbsData, 0x1FEE, nullptr);
        // The word 0x0301 lies at bytes 6 and 7, low byte first, so byte 7 is 3, the autofilter
        // kind that ListClass finds when the formula size is 0.
        for (std::uint16_t v : {0, 0, 4, 0x0301, 0, 2, 8, 0xA2, 0, 0})
            obj->AddWord(v);
    }
    Flush(pieces, std::move(obj), maxData);
}
