#include "xls/read/Reader.h"

#include "xls/core/RecordIds.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/drawing/Chart.h"
#include "xls/drawing/DrawingGroup.h"
#include "xls/drawing/Notes.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/formula/CompiledFormula.h"
#include "xls/formula/FormulaBook.h"
#include "xls/model/Cells.h"
#include "xls/model/FileItems.h"
#include "xls/model/PageSetup.h"
#include "xls/model/SheetParts.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"
#include "xls/records/ColRowInfo.h"
#include "xls/records/RK.h"
#include "xls/records/SST.h"
#include "xls/records/XF.h"
#include "xls/sheet/Autofilter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

enum : std::uint16_t {
    idArray = 0x0221,
    idAutofilter = 0x009E,
    idAutofilterInfo = 0x009D,
    idBlank = 0x0201,
    idBof = 0x0809,
    idBoolErr = 0x0205,
    idBottomMargin = 0x0029,
    idBoundSheet = 0x0085,
    idCodeName = 0x01BA,
    idCodePage = 0x0042,
    idColInfo = 0x007D,
    idContinue = 0x003C,
    idDateMode = 0x0022,
    idDefaultRowHeight = 0x0225,
    idDefColWidth = 0x0055,
    idEof = 0x000A,
    idFeatHeadr = 0x0867,
    idExternName = 0x0023,
    idExternSheet = 0x0017,
    idFilePass = 0x002F,
    idFont = 0x0031,
    idFooter = 0x0015,
    idFormat = 0x041E,
    idFormula = 0x0006,
    idFormulaBiff4 = 0x0406,
    idHCenter = 0x0083,
    idHeader = 0x0014,
    idHPageBreaks = 0x001B,
    idLabel = 0x0204,
    idLabelSst = 0x00FD,
    idLeftMargin = 0x0026,
    idMergeCells = 0x00E5,
    idMsoDrawing = 0x00EC,
    idMsoDrawingGroup = 0x00EB,
    idMulBlank = 0x00BE,
    idMulRk = 0x00BD,
    idName = 0x0018,
    idNote = 0x001C,
    idNumber = 0x0203,
    idObj = 0x005D,
    idPalette = 0x0092,
    idPane = 0x0041,
    idPassword = 0x0013,
    idPrintGridlines = 0x002B,
    idPrintHeaders = 0x002A,
    idProtect = 0x0012,
    idRefMode = 0x000F,
    idRightMargin = 0x0027,
    idRk = 0x027E,
    idRow = 0x0208,
    idRString = 0x00D6,
    idScl = 0x00A0,
    idSelection = 0x001D,
    idSetup = 0x00A1,
    idShrFmla = 0x04BC,
    idSst = 0x00FC,
    idStandardWidth = 0x0099,
    idString = 0x0207,
    idSupBook = 0x01AE,
    idStyle = 0x0293,
    idTable = 0x0236,
    idTopMargin = 0x0028,
    idTxo = 0x01B6,
    idVCenter = 0x0084,
    idVPageBreaks = 0x001A,
    idWindow1 = 0x003D,
    idWindow2 = 0x023E,
    idWsBool = 0x0081,
    idXF = 0x00E0,
};

// Days between the 1904 and the 1900 date systems.
constexpr double days1904 = 1462;

std::uint16_t Word(const TXLSBlob& b, std::uint32_t at)
{
    return b.GetWord(at);
}

TXLSBlobList BlobList(const std::vector<TXLSBlob>& pieces)
{
    TXLSBlobList list;
    for (const TXLSBlob& piece : pieces) {
        auto copy = std::make_unique<TXLSBlob>(piece.GetLength());
        copy->AddBytes(piece.GetData(), piece.GetLength());
        list.AddPiece(std::move(copy));
    }
    return list;
}

} // namespace

TXLSReader::TXLSReader(TXLSWorkbook& workbook, TXLSReadStream& stream) : workbook_(workbook), stream_(stream)
{
}

TXLSReader::~TXLSReader() = default;

int TXLSReader::Read()
{
    workbook_.Clear();
    workbook_.ResetPalette();
    workbook_.SetDate1904(false);
    // BIFF5 formulas and names name sheets through the current EXTERNSHEET list
    TXLSExternSheet& externSheet = workbook_.Formulas().ExternSheet();
    externSheet.SetReaderHook([this](std::int32_t entry) {
        return entry >= 1 && std::size_t(entry) <= externNames_.size() ? externNames_[std::size_t(entry - 1)]
                                                                       : std::u16string();
    });
    externSheet.SetReaderAddInHook([this] { return addInEntry_; });
    struct HookReset {
        TXLSExternSheet& table;
        ~HookReset()
        {
            table.SetReaderHook({});
            table.SetReaderAddInHook({});
        }
    } hookReset{externSheet};

    Pieces pieces;
    std::uint16_t id = 0, length = 0;
    std::uint16_t gathered = 0;
    bool have = false;
    bool dropContinue = false;
    int result = xlsOK;
    for (;;) {
        int r = stream_.ReadHeader(id, length);
        const std::uint8_t* data = nullptr;
        if (r == xlsOK)
            r = stream_.ReadBody(length, data);
        if (r == xlsFail) {
            result = r;
            break;
        }
        if (r == xlsOK) {
            // The body stays valid until the next read.
            if (id == idContinue && dropContinue)
                continue;
            const bool joins =
                have && state_ != ChartSheet &&
                (id == idContinue || (id == idMsoDrawingGroup && gathered == idMsoDrawingGroup));
            if (joins) {
                pieces.emplace_back().AddBytes(data, length);
                continue;
            }
            if (have && (result = Dispatch(gathered, pieces)) != xlsOK)
                break;
            have = false;
            dropContinue = false;
            if (state_ == Worksheet && PlainCellRecord(id, data, length)) {
                // Such records take no CONTINUE pieces: any that follow are dropped.
                dropContinue = true;
                continue;
            }
            // the first piece's buffer is used again, so a record costs no allocation
            pieces.resize(1);
            pieces[0].Reset();
            pieces[0].AddBytes(data, length);
            gathered = id;
            have = true;
            // FILEPASS must take effect before the next body is read.
            if (id == idFilePass && state_ == Globals) {
                have = false;
                if ((result = stream_.SetupDecryption(
                         std::span(pieces[0].GetData(), pieces[0].GetLength()))) != xlsOK)
                    break;
            }
            continue;
        }
        if (have && (result = Dispatch(gathered, pieces)) != xlsOK)
            break;
        result = state_ == Outside ? xlsOK : xlsEndsInSheet;
        break;
    }
    ReleaseSharedStrings();
    codePageText_.reset();
    if (result != xlsOK)
        return result;

    auto& sheets = workbook_.Worksheets();
    if (firstVisibleTab_ < sheets.Count())
        workbook_.SetFirstVisibleTab(firstVisibleTab_);
    if (activeSheet_ < sheets.Count())
        sheets.Item(activeSheet_ + 1)->Activate();
    ApplyPrintNames();
    // Cells were stored without renewing it one by one.
    workbook_.NextCalcId();
    workbook_.KeepReadResults();
    return xlsOK;
}

int TXLSReader::Dispatch(std::uint16_t id, Pieces& pieces)
{
    if (id == idEof) {
        if (state_ == Globals)
            EndOfGlobals();
        if (state_ == Worksheet && drawingRead_)
            sheet_->Drawing()->FinishRead();
        if (state_ == ChartSheet && sheet_)
            sheet_->SetChart(std::move(chart_));
        // a BIFF8 chart belongs to the chart shape before it; a BIFF5 one is dropped
        if (state_ == EmbeddedChart && drawingRead_)
            sheet_->Drawing()->AttachChart(std::move(chart_));
        chart_.reset();
        const bool embedded = state_ == EmbeddedChart;
        state_ = embedded ? Worksheet : Outside;
        // the sheet's drawing data may go on in CONTINUE records right after an embedded chart
        if (embedded && pieces.size() > 1) {
            pieces.erase(pieces.begin());
            DrawingRecord(idMsoDrawing, pieces);
        }
        return xlsOK;
    }
    if (state_ == ChartSheet || state_ == EmbeddedChart) {
        // every record of the chart as it stands, its CONTINUE pieces as records of their own
        for (std::size_t i = 0; i < pieces.size(); ++i)
            chart_->AddRecord(i == 0 ? id : std::uint16_t(idContinue), pieces[i].GetLength(),
                              pieces[i].GetData());
        return xlsOK;
    }
    try {
        switch (state_) {
        case Outside:
            return id == idBof ? Bof(pieces[0]) : xlsOK;
        case Globals:
            if (id == idBof) {
                EndOfGlobals();
                state_ = Outside;
                return Bof(pieces[0]);
            }
            return GlobalRecord(id, pieces);
        case Worksheet:
            if (id == idBof && pieces[0].GetLength() >= 4 && Word(pieces[0], 2) == 0x0020) {
                state_ = EmbeddedChart;
                StartChart(pieces[0]);
                return xlsOK;
            }
            return SheetRecord(id, pieces);
        case ChartSheet:
        case EmbeddedChart:
            return xlsOK;
        }
    } catch (const EXLSBlobOverflow&) {
        // a body shorter than its record's fields: the record is passed over
    }
    return xlsOK;
}

int TXLSReader::Bof(const TXLSBlob& body)
{
    if (body.GetLength() <= 4)
        return xlsOK;
    const std::uint16_t version = Word(body, 0);
    const std::uint16_t type = Word(body, 2);
    if (type == 0x0005 && (version == 0x0500 || version == 0x0600))
        version_ = version;
    if (version_ == 0)
        return xlsFail;
    externNames_.clear();
    addInEntry_ = 0;
    addInNames_ = false;
    switch (type) {
    case 0x0005:
        state_ = Globals;
        break;
    case 0x0010: {
        state_ = Worksheet;
        frozen_ = fitToPage_ = drawingRead_ = false;
        noteRow_ = -1;
        sharedFormulas_.clear();
        ++sheetCounter_;
        auto& sheets = workbook_.Worksheets();
        while (sheets.Count() < sheetCounter_)
            sheets.Add();
        sheet_ = sheets.Item(sheetCounter_);
        break;
    }
    case 0x0020: {
        state_ = ChartSheet;
        ++sheetCounter_;
        auto& sheets = workbook_.Worksheets();
        while (sheets.Count() < sheetCounter_)
            sheets.Add();
        sheet_ = sheets.Item(sheetCounter_);
        StartChart(body);
        break;
    }
    default:
        break;
    }
    return xlsOK;
}

void TXLSReader::StartChart(const TXLSBlob& bof)
{
    TXLSFormulaBook& formulas = workbook_.Formulas();
    // series links name their cells with formulas of the chart's version
    chart_ = std::make_unique<TXLSCustomChart>(
        &formulas, version_,
        [&formulas](const TXLSBlob& tokens, std::uint16_t version) {
            return formulas.DecodeFormula(std::span(tokens.GetData(), tokens.GetLength()),
                                          version >= 0x0600 ? BiffVersion::Biff8 : BiffVersion::Biff5);
        },
        &workbook_.XFList().Fonts());
    chart_->AddRecord(idBof, bof.GetLength(), bof.GetData());
}

void TXLSReader::EndOfGlobals()
{
    auto& fonts = workbook_.XFList().Fonts();
    // every font read is written back, in its place
    if (fontCounter_ > 5)
        fonts.SetFixedCount(fontCounter_);
    KeepReadNumbering();
    for (TXLSCustomName* name : undecodedNames_) {
        const std::vector<std::uint8_t>& data = *name->keptTokens;
        if (auto formula = workbook_.Formulas().DecodeFormula(data, BiffVersion::Biff8)) {
            // without texts after it the formula keeps its bytes, as when it decodes at once
            if (name->keptTexts == std::array<std::uint8_t, 4>{})
                formula->Keep(data, BiffVersion::Biff8, &workbook_.Formulas());
            name->formula = std::move(formula);
            name->keptTokens.reset();
            name->keptUnsound = false;
        }
    }
    undecodedNames_.clear();
    for (const auto& [index, body] : keptNames_) {
        try {
            AddName(body, index);
        } catch (const EXLSBlobOverflow&) {
            // a name shorter than its fields is passed over
        }
    }
    keptNames_.clear();
}

// The bodies of a record and its CONTINUE records, one after the other.
TXLSBlob TXLSReader::Joined(const Pieces& pieces)
{
    TXLSBlob joined;
    for (const TXLSBlob& piece : pieces)
        joined.AppendBlob(piece);
    return joined;
}

int TXLSReader::GlobalRecord(std::uint16_t id, Pieces& pieces)
{
    const TXLSBlob& body = pieces[0];
    const std::uint32_t size = body.GetLength();
    const BiffVersion version = Biff8() ? BiffVersion::Biff8 : BiffVersion::Biff5;
    switch (id) {
    case idRefMode:
        if (size >= 2)
            workbook_.SetRefModeA1(Word(body, 0) == 1);
        break;
    case idDateMode:
        if (size >= 2)
            workbook_.SetDate1904(Word(body, 0) == 1);
        break;
    case idCodePage:
        if (size >= 2) {
            codePage_ = Word(body, 0);
            workbook_.SetCodePage(codePage_);
            // BIFF5's 8-bit texts are read in it from here on (1252 where the system has none)
            if (!Biff8()) {
                codePageText_.reset();
                codePageText_ = std::make_unique<TXLSAnsiCodePage>(codePage_);
            }
        }
        break;
    case idFont:
        return Font(body);
    case idExternSheet:
        ExternSheet(pieces.size() > 1 ? Joined(pieces) : body);
        break;
    case idSupBook:
        if (Biff8())
            workbook_.Formulas().ExternSheet().SupBook().ReadSupBook(pieces);
        break;
    case rid::XCT:
    case rid::CRN:
        for (std::size_t i = 0; Biff8() && i < pieces.size(); ++i)
            workbook_.Formulas().ExternSheet().SupBook().ReadCachedRecord(
                i == 0 ? id : rid::CONTINUE, std::span(pieces[i].GetData(), pieces[i].GetLength()));
        break;
    case idExternName:
        if (Biff8())
            workbook_.Formulas().ExternSheet().SupBook().ReadExternName(pieces);
        else if (addInNames_ && body.GetLength() >= 7)
            workbook_.Formulas().ExternSheet().SupBook().AddExternName(EightBit(
                body.ReadAnsiChars(7, std::min<std::uint32_t>(body.GetByte(6), body.GetLength() - 7))));
        break;
    case idMsoDrawingGroup:
        // damaged drawing data leaves the pictures read so far; the cells are read all the same
        if (!workbook_.GetSkipDrawings())
            workbook_.DrawingGroup().ReadRecords(BlobList(pieces));
        break;
    case idProtect:
        if (size >= 2 && Word(body, 0) == 1)
            workbook_.Protection().SetProtected(1);
        break;
    case idPassword:
        // a zero hash is the PASSWORD of a workbook protected without one
        if (size >= 2 && Word(body, 0) != 0)
            workbook_.Protection().SetPasswordHash(Word(body, 0));
        break;
    case idCodeName:
        if (size > 3)
            workbook_.SetCodeName(CodeName(body));
        break;
    case rid::USESELFS:
        if (size >= 2)
            workbook_.SetLabelsInFormulas(Word(body, 0) & 1);
        break;
    case idName:
        // a long name goes on in CONTINUE records, cut anywhere in its formula
        Name(pieces.size() > 1 ? Joined(pieces) : body);
        break;
    case idWindow1:
        Window1(body);
        break;
    case idBoundSheet:
        BoundSheet(body);
        break;
    case idPalette:
        Palette(body);
        break;
    case idXF:
        workbook_.XFList().SetKey(xfCounter_++, TXLSXFList::KeyFromRecord(body, version));
        break;
    case idSst:
        Sst(pieces);
        break;
    case idStyle:
        workbook_.XFList().Styles().ReadRecord(body, version, xfCounter_);
        break;
    case idFormat:
        workbook_.XFList().NumFormats().ReadRecord(body, version);
        break;
    default:
        break;
    }
    return xlsOK;
}

int TXLSReader::Font(const TXLSBlob& body)
{
    auto& fonts = workbook_.XFList().Fonts();
    try {
        fonts.SetKey(fontCounter_++,
                     TXLSFontList::KeyFromRecord(body, Biff8() ? BiffVersion::Biff8 : BiffVersion::Biff5));
    } catch (const EXLSBlobOverflow&) {
        fonts.SetKey(fontCounter_ - 1, defaultFontKey);
        return xlsFail;
    }
    return xlsOK;
}

// BIFF8: the sheet ranges of the 3-D references, numbered as the file numbers them. BIFF5: one
// sheet name per record (type 3: a sheet of this workbook).
void TXLSReader::ExternSheet(const TXLSBlob& body)
{
    if (!Biff8()) {
        const std::uint32_t size = body.GetLength();
        if (size >= 2 && body.GetByte(1) == 3)
            externNames_.push_back(EightBit(body.ReadAnsiChars(2, size - 2)));
        else
            externNames_.emplace_back();
        // the add-in functions: their EXTERNNAME records follow (read once, from the globals)
        const bool addIn = size == 2 && body.GetByte(0) == 1 && body.GetByte(1) == 0x3A;
        if (addIn && addInEntry_ == 0)
            addInEntry_ = static_cast<std::int32_t>(externNames_.size());
        addInNames_ =
            addIn && state_ == Globals && workbook_.Formulas().ExternSheet().SupBook().AddInIndex() < 0;
        if (addInNames_)
            workbook_.Formulas().ExternSheet().SupBook().AddAddIn();
        return;
    }
    if (state_ != Globals)
        return;
    TXLSExternSheet& table = workbook_.Formulas().ExternSheet();
    const std::uint16_t count = Word(body, 0);
    for (std::uint32_t i = 0; i < count && 2 + 6 * (i + 1) <= body.GetLength(); ++i) {
        table.AddEntry(std::int32_t(i + 1), Word(body, 2 + 6 * i), Word(body, 4 + 6 * i), Word(body, 6 + 6 * i));
        externEntries_ = std::max(externEntries_, std::int32_t(i + 1));
    }
}

void TXLSReader::KeepReadNumbering()
{
    TXLSReadNumbering numbering;
    numbering.version = Biff8() ? BiffVersion::Biff8 : BiffVersion::Biff5;
    numbering.names = nameCounter_;
    numbering.entries = externEntries_;
    workbook_.Formulas().SetReadNumbering(numbering);
}

int TXLSReader::SheetOfNumber(int number) const
{
    const TXLSExternSheet& table = workbook_.Formulas().ExternSheet();
    const std::int32_t id = table.FileSheetId(number);
    return id < 1 ? 0 : std::max(table.GetSheetPosition(id), 0);
}

void TXLSReader::Name(const TXLSBlob& body)
{
    const std::int32_t index = ++nameCounter_;
    // BIFF5 names come before the sheets they refer to
    if (Biff8())
        AddName(body, index);
    else
        keptNames_.emplace_back(index, body);
}

void TXLSReader::AddName(const TXLSBlob& body, std::int32_t index)
{
    const std::uint16_t options = Word(body, 0);
    const std::uint32_t length = body.GetByte(3);
    const std::uint16_t size = Word(body, 4);
    auto& sheets = workbook_.Worksheets();
    TXLSFormulaBook& book = workbook_.Formulas();
    // the position of a sheet-level name's sheet (0 for the workbook): the file's number of the
    // sheet; BIFF5 files without it name the sheet's EXTERNSHEET entry
    const std::uint16_t place = Word(body, 8);
    const auto entry = static_cast<std::int16_t>(Word(body, 6));
    const bool byEntry = !Biff8() && place == 0 && entry > 0;
    int sheet = place == 0 ? 0 : SheetOfNumber(place - 1);
    if (byEntry) {
        const std::int32_t id = sheets.SheetIdByName(book.ExternSheet().GetReaderSheetName(entry));
        sheet = id < 1 ? 0 : sheets.IndexOfId(std::uint32_t(id));
    }
    // a name of a sheet the workbook does not keep (a macro sheet) goes with it
    if ((place != 0 || byEntry) && (sheet < 1 || sheet > sheets.Count()))
        return;
    const std::int32_t scope = sheet > 0 ? std::int32_t(sheets.Item(sheet)->SheetId()) : 0;
    std::u16string text;
    std::uint32_t at = 14;
    if (Biff8()) {
        const bool wide = body.GetByte(14) & 1;
        at = 15 + length * (wide ? 2 : 1);
        text = wide ? body.ReadWideChars(15, 2 * length) : EightBit(body.ReadAnsiChars(15, length));
    } else {
        text = EightBit(body.ReadAnsiChars(14, length));
        at = 14 + length;
    }
    if (text.empty() || at + size > body.GetLength())
        return;
    const BiffVersion version = Biff8() ? BiffVersion::Biff8 : BiffVersion::Biff5;
    // the size word before the tokens, then the tokens, the values of array constants and the texts
    std::vector<std::uint8_t> data(2 + body.GetLength() - at);
    data[0] = std::uint8_t(size);
    data[1] = std::uint8_t(size >> 8);
    std::copy(body.GetData() + at, body.GetData() + body.GetLength(), data.begin() + 2);
    std::unique_ptr<TXLSCompiledFormula> formula;
    if (size > 0)
        formula = book.DecodeFormula(data, version);
    // a formula without texts after it keeps its bytes, written back while nobody sets it anew
    if (formula && !body.GetByte(10) && !body.GetByte(11) && !body.GetByte(12) && !body.GetByte(13))
        formula->Keep(std::move(data), version, &book); // (data is wanted below only when undecoded)
    // print areas, titles and filter ranges of a sheet: the page setup takes the first of each that
    // is an area of the sheet itself; the filter range is kept as a name all the same
    const int code = (options & 0x0020) && text.size() == 1 ? text[0] : 0;
    const bool taken = PrintName(code, sheet, formula ? formula->Tree() : nullptr) && code != 13;
    // kept as read, its id the record's index by which the file's formulas name it; a formula that
    // does not decode, or none, is kept as its bytes. One the sheet took stays for the formulas
    // that refer to it.
    const bool decoded = formula != nullptr;
    if (TXLSCustomName* name =
            book.Names().AddScopedName(index, std::move(text), scope, options & 1, std::move(formula))) {
        name->recordIndex = index;
        name->keptOptions = options & 0x1FFE;
        name->takenBySheet = taken;
        if ((code == 6 || code == 7) && !taken)
            keptPrintNames_.push_back({name, code, sheet});
        if (!decoded) {
            if (size > 0 && Biff8())
                undecodedNames_.push_back(name);
            name->keptUnsound = !book.ReadBooksWritable(data, version);
            name->KeepTokens(std::move(data), version,
                             {body.GetByte(10), body.GetByte(11), body.GetByte(12), body.GetByte(13)});
        }
    }
}

bool TXLSReader::PrintName(int code, int sheet, const TXLSSyntaxItem* tree)
{
    if ((code != 6 && code != 7 && code != 13) || sheet < 1 || !tree)
        return false;
    for (const SystemName& name : printNames_)
        if (name.code == code && name.sheet == sheet)
            return false;
    const TXLSExternSheet& table = workbook_.Formulas().ExternSheet();
    // the rows and columns of a 3-D reference to the sheet itself
    const auto area = [&](const TXLSSyntaxItem* node, SystemName& out) {
        while (node && (node->Kind() == nodeParenthesis || node->Kind() == nodeRefSubexpression) &&
               node->Count() == 1)
            node = node->GetItem(1);
        const TXLSRangeItem* r = node && node->Kind() == nodeReference ? node->Range() : nullptr;
        std::int32_t supBook, first, last;
        if (!r || (r->kind != refCell3D && r->kind != refArea3D) || r->offsetForm ||
            table.IsOtherBook(r->externItem) ||
            table.GetSheetRange(r->externItem, supBook, first, last) != 1 || first != sheet || last != sheet)
            return false;
        out = {code, sheet, r->row1, r->row2, r->col1, r->col2};
        return out.firstRow <= out.lastRow && out.firstColumn <= out.lastColumn;
    };
    const TXLSSyntaxItem* node = tree;
    while (node->Kind() == nodeRefSubexpression && node->Count() == 1)
        node = node->GetItem(1);
    SystemName one, two;
    if (node->Kind() == nodeList && code == 7) {
        // title columns and title rows
        if (node->Count() != 2 || !area(node->GetItem(1), one) || !area(node->GetItem(2), two))
            return false;
        printNames_.push_back(one);
        printNames_.push_back(two);
        return true;
    }
    if (!area(node, one))
        return false;
    printNames_.push_back(one);
    return true;
}

void TXLSReader::ApplyPrintNames()
{
    // print names kept beside those their sheets took are written beside them again
    for (const KeptPrintName& kept : keptPrintNames_)
        kept.name->besideSheet =
            std::any_of(printNames_.begin(), printNames_.end(),
                        [&](const SystemName& n) { return n.code == kept.code && n.sheet == kept.sheet; });
    auto& sheets = workbook_.Worksheets();
    for (const SystemName& name : printNames_) {
        if (name.sheet > sheets.Count() || name.firstRow > name.lastRow || name.firstColumn > name.lastColumn)
            continue;
        TXLSPageSetup& setup = sheets.Item(name.sheet)->PageSetup();
        if (name.code == 13)
            continue; // taken by the sheet's AUTOFILTERINFO
        if (name.code == 6) {
            IXLSPageSetup(setup).SetPrintAreaRC(name.firstRow, name.firstColumn, name.lastColumn,
                                                name.lastRow);
        } else if (name.firstColumn == 0 && name.lastColumn == 255) {
            setup.printTitleFirstRow = name.firstRow + 1;
            setup.printTitleLastRow = name.lastRow + 1;
        } else {
            setup.printTitleFirstColumn = name.firstColumn + 1;
            setup.printTitleLastColumn = name.lastColumn + 1;
        }
    }
}

void TXLSReader::Window1(const TXLSBlob& body)
{
    if (body.GetLength() <= 15)
        return;
    activeSheet_ = Word(body, 10);
    firstVisibleTab_ = Word(body, 12);
}

void TXLSReader::BoundSheet(const TXLSBlob& body)
{
    const std::uint8_t type = body.GetByte(5);
    // a macro sheet or module takes a place in the file's sheet numbering, not in the workbook
    TXLSExternSheet& table = workbook_.Formulas().ExternSheet();
    if (type != 0 && type != 2) {
        table.AddFileSheet(0);
        return;
    }
    IXLSWorksheet* sheet = workbook_.Worksheets().Add();
    table.AddFileSheet(std::int32_t(sheet->SheetId()));
    sheet->AssignName(ByteString(body, 6));
    sheet->SetVisible(Variant(int(body.GetByte(4))));
}

void TXLSReader::Palette(const TXLSBlob& body)
{
    const std::uint16_t count = Word(body, 0);
    for (std::uint16_t i = 0; i < count && 2 + 4u * (i + 1) <= body.GetLength(); ++i) {
        const std::uint32_t at = 2 + 4u * i;
        workbook_.SetPaletteColor(i + 1,
                                  body.GetByte(at) | body.GetByte(at + 1) << 8 | body.GetByte(at + 2) << 16);
    }
}

void TXLSReader::Sst(const Pieces& pieces)
{
    ReleaseSharedStrings();
    TXLSStringTable& table = workbook_.Strings();
    // Room for the announced texts, as far as the records can hold them (3 bytes at least each).
    std::size_t bytes = 0;
    for (const TXLSBlob& piece : pieces)
        bytes += piece.GetLength();
    if (pieces[0].GetLength() >= 8) {
        const std::size_t texts = std::min<std::size_t>(pieces[0].GetDWord(4), bytes / 3);
        table.Reserve(texts);
        sharedIds_.reserve(texts);
        sharedWrapped_.reserve(texts);
    }
    TXLSStringTable::ReadRecords(pieces, [&](std::u16string_view text) {
        // The reader holds one reference to each text until the end, so that ids stay valid.
        sharedIds_.push_back(text.empty() ? 0 : table.AddString(text));
        sharedWrapped_.push_back(text.find(u'\n') != std::u16string_view::npos);
    });
}

void TXLSReader::ReleaseSharedStrings()
{
    for (const std::int32_t id : sharedIds_)
        if (id > 0)
            workbook_.Strings().Release(id);
    sharedIds_.clear();
    sharedWrapped_.clear();
}

void TXLSReader::SharedText(int row, int column, std::int32_t xf, std::uint32_t index)
{
    const std::int32_t id = index < sharedIds_.size() ? sharedIds_[index] : 0;
    if (id > 0 && !sharedWrapped_[index])
        StoreReadSharedText(sheet_, row, column, id, xf);
    else
        Text(row, column, xf, id > 0 ? workbook_.Strings().GetString(id) : std::u16string());
}

std::u16string TXLSReader::EightBit(std::string_view bytes) const
{
    return Biff8() ? Latin1ToWide(bytes) : AnsiToWide(bytes);
}

std::u16string TXLSReader::ByteString(const TXLSBlob& body, std::uint32_t at) const
{
    const std::uint32_t count = body.GetByte(at);
    if (!Biff8())
        return EightBit(body.ReadAnsiChars(at + 1, count));
    const bool wide = body.GetByte(at + 1) & 1;
    if (wide)
        return body.ReadWideChars(at + 2, 2 * count);
    return EightBit(body.ReadAnsiChars(at + 2, count));
}

// CODENAME holds a 16-bit count, an option byte and the characters in either version.
std::u16string TXLSReader::CodeName(const TXLSBlob& body) const
{
    const std::uint32_t count = Word(body, 0);
    if (body.GetByte(2) & 1)
        return body.ReadWideChars(3, 2 * count);
    return Latin1ToWide(body.ReadAnsiChars(3, count));
}

// A text with its 16-bit count at the offset (LABEL, STRING) that may go on in CONTINUE records:
// BIFF5 bytes straight on, BIFF8 each piece with an option byte of its own.
std::u16string TXLSReader::ContinuedText(const Pieces& pieces, std::uint32_t at) const
{
    const TXLSBlob& body = pieces[0];
    if (pieces.size() == 1)
        return WordString(body, at);
    const std::uint32_t count = Word(body, at);
    if (!Biff8()) {
        // a count of bytes: a double-byte character may lie across two pieces
        std::string bytes;
        for (std::size_t i = 0; i < pieces.size() && bytes.size() < count; ++i) {
            const std::uint32_t from = i == 0 ? at + 2 : 0;
            const std::uint32_t room = pieces[i].GetLength() > from ? pieces[i].GetLength() - from : 0;
            bytes += pieces[i].ReadAnsiChars(
                from, std::min<std::uint32_t>(count - std::uint32_t(bytes.size()), room));
        }
        return EightBit(bytes);
    }
    std::uint32_t from = at + 3;
    bool wide = body.GetByte(at + 2) & 1;
    std::u16string text;
    for (std::size_t i = 0; i < pieces.size() && text.size() < count; ++i) {
        const TXLSBlob& piece = pieces[i];
        if (i > 0) {
            if (piece.GetLength() == 0)
                continue;
            wide = piece.GetByte(0) & 1;
            from = 1;
        }
        const std::uint32_t room = piece.GetLength() > from ? piece.GetLength() - from : 0;
        const std::uint32_t chars =
            std::min<std::uint32_t>(count - std::uint32_t(text.size()), wide ? room / 2 : room);
        text += wide ? piece.ReadWideChars(from, 2 * chars) : EightBit(piece.ReadAnsiChars(from, chars));
    }
    return text;
}

std::u16string TXLSReader::WordString(const TXLSBlob& body, std::uint32_t at) const
{
    const std::uint32_t count = Word(body, at);
    if (!Biff8())
        return EightBit(body.ReadAnsiChars(at + 2, count));
    const std::uint8_t options = body.GetByte(at + 2);
    if (options & 1)
        return body.ReadWideChars(at + 3, 2 * count);
    return EightBit(body.ReadAnsiChars(at + 3, count));
}

bool TXLSReader::PlainCellRecord(std::uint16_t id, const std::uint8_t* p, std::uint16_t size)
{
    const auto word = [p](std::uint32_t at) { return int(p[at] | p[at + 1] << 8); };
    const auto dword = [p](std::uint32_t at) {
        return std::uint32_t(p[at]) | std::uint32_t(p[at + 1]) << 8 | std::uint32_t(p[at + 2]) << 16 |
               std::uint32_t(p[at + 3]) << 24;
    };
    switch (id) {
    case idNumber:
        if (size >= 14) {
            double value;
            std::memcpy(&value, p + 6, sizeof value);
            Number(word(0), word(2), word(4), value);
        }
        break;
    case idRk:
        if (size >= 10)
            Number(word(0), word(2), word(4), DecodeRK(dword(6)));
        break;
    case idMulRk:
        for (std::uint32_t i = 0; size >= 6 && i < (size - 6u) / 6; ++i)
            Number(word(0), word(2) + int(i), word(4 + 6 * i), DecodeRK(dword(6 + 6 * i)));
        break;
    case idLabelSst:
        if (size >= 10) {
            SharedText(word(0), word(2), word(4), dword(6));
        }
        break;
    default:
        return false;
    }
    stringRow_ = -1;
    masterRow_ = -1;
    return true;
}

int TXLSReader::SheetRecord(std::uint16_t id, Pieces& pieces)
{
    const TXLSBlob& body = pieces[0];
    const std::uint32_t size = body.GetLength();
    switch (id) {
    case idBlank:
        sheet_->SetValue(Word(body, 0), Word(body, 2), Variant());
        sheet_->SetCellXF(Word(body, 0), Word(body, 2), Word(body, 4));
        break;
    case idMulBlank: {
        const int row = Word(body, 0);
        const int first = Word(body, 2);
        for (std::uint32_t i = 0; size >= 6 && i < (size - 6) / 2; ++i) {
            sheet_->SetValue(row, first + int(i), Variant());
            sheet_->SetCellXF(row, first + int(i), Word(body, 4 + 2 * i));
        }
        break;
    }
    case idLabel:
        if (Biff8() && body.GetByte(8) > 1)
            Text(Word(body, 0), Word(body, 2), Word(body, 4), u"");
        else
            Text(Word(body, 0), Word(body, 2), Word(body, 4), ContinuedText(pieces, 6));
        break;
    case idRString:
        Text(Word(body, 0), Word(body, 2), Word(body, 4), WordString(body, 6));
        break;
    case idBoolErr: {
        const int row = Word(body, 0), column = Word(body, 2);
        if (body.GetByte(7) == 0)
            sheet_->SetValue(row, column, Variant(body.GetByte(6) == 1));
        else if (IsErrorCode(body.GetByte(6)))
            sheet_->SetValue(row, column, Variant::error(body.GetByte(6)));
        sheet_->SetCellXF(row, column, Word(body, 4));
        break;
    }
    case idFormula:
    case idFormulaBiff4:
        Formula(body);
        break;
    case idString:
        if (stringRow_ >= 0) {
            const std::u16string text = ContinuedText(pieces, 0);
            if (stringRow_ == masterRow_ && stringColumn_ == masterColumn_)
                masterValue_ = Variant(text);
            const TXLSCellRef* cell = sheet_->CellHeap().GetCell(stringRow_, stringColumn_);
            if (cell && cell->CellType == cellFormula)
                sheet_->SetCellFormulaValue(stringRow_, stringColumn_, Variant(text));
            else
                Text(stringRow_, stringColumn_, stringXF_, text);
        }
        break;
    case idShrFmla:
    case idArray:
        SharedFormula(body, id == idArray);
        break;
    case idTable:
        DataTable(body);
        break;
    case idRow:
        Row(body);
        break;
    case idColInfo:
        ColInfo(body);
        break;
    case idMergeCells:
        MergeCells(body);
        break;
    case rid::HLINK:
        sheet_->Parts().Hyperlinks().ReadHLINK(body);
        break;
    case rid::HLINKTOOLTIP:
        sheet_->Parts().Hyperlinks().ReadTooltip(body);
        break;
    case rid::CONDFMT:
    case rid::CF:
        sheet_->Parts().CondFormats().ReadRecord(id, pieces);
        break;
    case rid::DVAL:
    case rid::DV:
        sheet_->Parts().Validations().ReadRecord(id, pieces);
        if (id == rid::DVAL && size >= 14)
            RemoveDropDown(body.GetDWord(10));
        break;
    case idDefColWidth:
        // in whole characters, padding left out: 8 is the standard width
        sheet_->SetStandardWidth(WidthUnitsToChars(defaultColumnWidth + (Word(body, 0) - 8) * 256.0));
        break;
    case idStandardWidth:
        sheet_->SetStandardWidth(WidthUnitsToChars(Word(body, 0)));
        break;
    case idDefaultRowHeight:
        // in twips as it stands, with its flags: rows without a ROW record keep it
        if (size >= 4)
            sheet_->RowInfo().SetDefaultRowHeight(Word(body, 0), Word(body, 2));
        break;
    case idWindow2:
        Window2(body);
        break;
    case idHeader:
    case idFooter:
        HeaderFooter(body, id == idHeader);
        break;
    case idMsoDrawing:
    case idObj:
    case idTxo:
    case idNote:
        DrawingRecord(id, pieces);
        break;
    case idExternSheet:
        ExternSheet(body);
        break;
    case idLeftMargin:
    case idRightMargin:
    case idTopMargin:
    case idBottomMargin: {
        // the margins' ids follow each other: left, right, top, bottom
        double TXLSPageSetup::*const margins[] = {&TXLSPageSetup::leftMargin, &TXLSPageSetup::rightMargin,
                                                  &TXLSPageSetup::topMargin, &TXLSPageSetup::bottomMargin};
        sheet_->PageSetup().*margins[id - idLeftMargin] = body.GetDouble(0);
        break;
    }
    case idPrintHeaders:
    case idPrintGridlines:
    case idHCenter:
    case idVCenter: {
        TXLSPageSetup& setup = sheet_->PageSetup();
        std::uint8_t& flag = id == idPrintHeaders     ? setup.printHeadings
                             : id == idPrintGridlines ? setup.printGridlines
                             : id == idHCenter        ? setup.centerHorizontally
                                                      : setup.centerVertically;
        flag = Word(body, 0) == 1;
        break;
    }
    case idWsBool: {
        const std::uint16_t options = Word(body, 0);
        fitToPage_ = options & 0x0100;
        // summary rows below and columns right are the default: an outline only for the others
        if ((options & 0x00C0) != 0x00C0) {
            sheet_->Outline().SetSummaryRow(options >> 6 & 1);
            sheet_->Outline().SetSummaryColumn(options >> 7 & 1);
        }
        break;
    }
    case idCodeName:
        if (size > 3)
            sheet_->SetCodeName(CodeName(body));
        break;
    case idFeatHeadr:
        // the shared feature of sheet protection: the permissions of the protected sheet
        if (size > 22 && Word(body, 12) == 2)
            sheet_->Protection().SetOptions(Word(body, 19));
        break;
    case idSetup:
        Setup(body);
        break;
    case idVPageBreaks:
        PageBreaks(body, sheet_->VPageBreaks());
        break;
    case idHPageBreaks:
        PageBreaks(body, sheet_->HPageBreaks());
        break;
    case idPane:
        Pane(body);
        break;
    case idAutofilterInfo:
        AutofilterInfo(body);
        break;
    case idAutofilter:
        sheet_->Parts().Autofilter().ReadColumnFilter(body, version_);
        break;
    case idSelection:
        Selection(body);
        break;
    case idScl:
        if (Word(body, 2) != 0)
            sheet_->SetZoom(Variant(int(std::lround(100.0 * Word(body, 0) / Word(body, 2)))));
        break;
    case idProtect:
        sheet_->Protection().SetProtected(Word(body, 0) == 1);
        break;
    case idPassword:
        if (Word(body, 0) != 0)
            sheet_->Protection().SetPasswordHash(Word(body, 0));
        break;
    default:
        break;
    }
    // SHRFMLA, ARRAY and TABLE stand between a FORMULA and the STRING of its text
    if (id != idFormula && id != idFormulaBiff4 && id != idString && id != idShrFmla && id != idArray &&
        id != idTable)
        stringRow_ = -1;
    if (id != idFormula && id != idFormulaBiff4)
        masterRow_ = -1;
    return xlsOK;
}

void TXLSReader::Number(int row, int column, std::int32_t xf, double value)
{
    StoreReadNumber(sheet_, row, column, value, xf);
    if (workbook_.GetDate1904()) {
        const std::int32_t inForce = xf != 0 ? xf : sheet_->GetCellXF(row, column);
        if (workbook_.XFList().IsDateTimeXF(inForce)) {
            const double serial = value + days1904;
            sheet_->SetValue(row, column, Variant(serial));
            // a time's last bits, or a date before 1904, that the serial cannot give back
            const double back = Date1904FileValue(serial);
            if (std::memcmp(&back, &value, sizeof value) != 0)
                sheet_->KeepFileNumber(row, column, value);
        }
    }
}

void TXLSReader::Text(int row, int column, std::int32_t xf, const std::u16string& text)
{
    StoreReadText(sheet_, row, column, text, xf);
}

void TXLSReader::CachedValue(int row, int column, std::int32_t xf, const Variant& value)
{
    switch (value.type()) {
    case Variant::Type::Double:
        Number(row, column, xf, value.asDouble());
        return;
    case Variant::Type::String:
        Text(row, column, xf, value.asString());
        return;
    case Variant::Type::Boolean:
    case Variant::Type::Error:
        sheet_->SetValue(row, column, value);
        break;
    default:
        break;
    }
    sheet_->SetCellXF(row, column, xf);
}

std::unique_ptr<TXLSCompiledFormula> TXLSReader::Keep(const TXLSBlob& body, std::uint32_t at)
{
    if (body.GetLength() < at + 2)
        return nullptr;
    const std::span<const std::uint8_t> data(body.GetData() + at, body.GetLength() - at);
    return workbook_.Formulas().KeepFormula(data, Biff8() ? BiffVersion::Biff8 : BiffVersion::Biff5);
}

void TXLSReader::Formula(const TXLSBlob& body)
{
    const int row = Word(body, 0), column = Word(body, 2);
    const std::int32_t xf = Word(body, 4);
    if (row > 65535 || column > 255)
        return;
    // The result the file keeps: a number, or a marker with the kind in the byte at 6.
    Variant cached;
    if (Word(body, 12) != 0xFFFF) {
        cached = Variant(body.GetDouble(6));
    } else {
        switch (body.GetByte(6)) {
        case 0: // the text follows in a STRING record
            stringRow_ = row;
            stringColumn_ = column;
            stringXF_ = xf;
            cached = Variant(u"");
            break;
        case 1:
            cached = Variant(body.GetByte(8) != 0);
            break;
        case 2:
            if (IsErrorCode(body.GetByte(8)))
                cached = Variant::error(body.GetByte(8));
            break;
        case 3:
            cached = Variant(u"");
            break;
        default:
            break;
        }
    }

    std::unique_ptr<TXLSCompiledFormula> formula;
    if (body.GetLength() >= 27 && body.GetByte(22) == 0x01) {
        // tExp: a cell of a shared or array formula, named by its first cell
        const int fromRow = Word(body, 23), fromColumn = Word(body, 25);
        if (const auto shared = sharedFormulas_.find({fromRow, fromColumn}); shared != sharedFormulas_.end()) {
            sheet_->SetCellSharedFormula(row, column, shared->second, cached);
            sheet_->SetCellXF(row, column, xf);
            return;
        }
        TXLSCompiledFormula* master =
            fromRow != row || fromColumn != column ? sheet_->GetCellFormula(fromRow, fromColumn) : nullptr;
        if (master && master->arrayLink && master->arrayLink->master) {
            const TXLSArrayFormula& area = *master->arrayLink;
            if (row < area.firstRow || row > area.lastRow || column < area.firstColumn ||
                column > area.lastColumn) {
                CachedValue(row, column, xf, cached);
                return;
            }
            formula = std::make_unique<TXLSCompiledFormula>();
            formula->arrayLink = std::make_unique<TXLSArrayFormula>(area);
            formula->arrayLink->master = 0;
            formula->arrayLink->formula = master;
        } else {
            // The first cell of a shared or array formula, or a cell whose first cell holds no
            // formula or another one (a value or formula was put there): the SHRFMLA or ARRAY
            // that follows gives it its formula; until then it holds its result, or a copy of
            // the formula the first cell holds.
            CachedValue(row, column, xf, cached);
            masterRow_ = row;
            masterColumn_ = column;
            anchorRow_ = fromRow;
            anchorColumn_ = fromColumn;
            masterXF_ = xf;
            masterValue_ = cached;
            if (!master || master->arrayLink)
                return;
            formula = master->CloneOffset(row - fromRow, column - fromColumn);
            if (!formula->Tree() && !formula->HasKept())
                return;
        }
    } else if (Biff8() && body.GetLength() >= 22 && (body.GetLength() == 22 || body.GetByte(22) != 0x02)) {
        // kept as its bytes, and made a compiled formula when something first asks for it
        sheet_->SetCellKeptFormula(row, column, std::span(body.GetData() + 20, body.GetLength() - 20), cached);
        sheet_->SetCellXF(row, column, xf);
        return;
    } else {
        formula = Keep(body, 20);
        // a later cell of a data table takes the inputs the first cell has from the TABLE record
        const TXLSSyntaxItem* tree = formula && body.GetByte(22) == 0x02 ? formula->Tree() : nullptr;
        if (tree && tree->Kind() == nodeTable) {
            const TXLSRangeItem& first = *tree->Range();
            const TXLSCompiledFormula* table = first.row1 != row || first.col1 != column
                                                   ? sheet_->GetCellFormula(first.row1, first.col1)
                                                   : nullptr;
            const TXLSSyntaxItem* tableTree = table ? table->Tree() : nullptr;
            if (tableTree && tableTree->Kind() == nodeTable)
                formula->SetTree(tableTree->Clone());
        }
    }
    if (!formula) {
        CachedValue(row, column, xf, cached);
        return;
    }
    formula->lastValue = cached;
    sheet_->SetCellFormula(row, column, std::move(formula));
    sheet_->SetCellXF(row, column, xf);
}

void TXLSReader::SharedFormula(const TXLSBlob& body, bool array)
{
    const int row = masterRow_, column = masterColumn_;
    masterRow_ = -1;
    if (row < 0)
        return;
    const int firstRow = Word(body, 0), lastRow = Word(body, 2);
    const int firstColumn = body.GetByte(4), lastColumn = body.GetByte(5);
    if (row < firstRow || row > lastRow || column < firstColumn || column > lastColumn)
        return;
    if (array && (anchorRow_ != row || anchorColumn_ != column))
        return;
    std::unique_ptr<TXLSCompiledFormula> formula = Keep(body, array ? 12 : 8);
    if (!formula)
        return;
    if (!array) {
        // kept for the other cells that name the same first cell
        const std::uint32_t group = sheet_->AddFormulaGroup({std::move(formula), anchorRow_, anchorColumn_});
        sharedFormulas_[{anchorRow_, anchorColumn_}] = group;
        sheet_->SetCellSharedFormula(row, column, group, masterValue_);
        sheet_->SetCellXF(row, column, masterXF_);
        return;
    }
    auto link = std::make_unique<TXLSArrayFormula>();
    link->firstRow = firstRow;
    link->lastRow = lastRow;
    link->firstColumn = firstColumn;
    link->lastColumn = lastColumn;
    link->masterRow = row;
    link->masterColumn = column;
    link->master = 1;
    link->formula = formula.get();
    formula->arrayLink = std::move(link);
    formula->lastValue = masterValue_;
    sheet_->SetCellFormula(row, column, std::move(formula));
    sheet_->SetCellXF(row, column, masterXF_);
}

void TXLSReader::DataTable(const TXLSBlob& body)
{
    TXLSDataTable table;
    if (!table.Parse(std::span(body.GetData(), body.GetLength())))
        return;
    const int row = table.FirstRow(), column = table.FirstColumn();
    TXLSCompiledFormula* formula = sheet_->GetCellFormula(row, column);
    const TXLSSyntaxItem* read = formula ? formula->Tree() : nullptr;
    if (!read || read->Kind() != nodeTable || read->Range()->row1 != row || read->Range()->col1 != column ||
        read->Count() != 0)
        return;
    TXLSSyntaxItem* tree = formula->EditTree();
    // The inputs for the formula's text, shown as the table shows them: TABLE(;A1). A table of two
    // inputs has both, one of one input the row input or the column input.
    auto input = [&](int which) {
        auto cell = std::make_unique<TXLSSyntaxItem>(nodeReference);
        TXLSRangeItem& r = cell->EnsureRange();
        r.row1 = r.row2 = table.InputRow(which);
        r.col1 = r.col2 = table.InputColumn(which);
        return cell;
    };
    auto missing = [] { return std::make_unique<TXLSSyntaxItem>(nodeMissingArg); };
    const bool two = table.TwoInputs(), rowInput = table.RowInput();
    tree->Add(two || rowInput ? input(1) : missing());
    tree->Add(two ? input(2) : rowInput ? missing() : input(1));
    formula->table = std::make_unique<TXLSDataTable>(std::move(table));
}

void TXLSReader::Row(const TXLSBlob& body)
{
    const std::uint16_t height = Word(body, 6);
    const std::uint32_t options = body.GetDWord(12);
    sheet_->RowInfo().SetRowInfo(Word(body, 0), height & 0x7FFF, options & 0x40, int(options & 7) + 1,
                                 options & 0x20, options & 0x80, std::int32_t(options >> 16 & 0x0FFF),
                                 !(height & 0x8000));
}

void TXLSReader::ColInfo(const TXLSBlob& body)
{
    const int first = Word(body, 0), last = Word(body, 2);
    const std::uint16_t width = Word(body, 4);
    const std::int32_t xf = Word(body, 6);
    const std::uint16_t options = Word(body, 8);
    for (int column = first; column <= last && column <= 255; ++column)
        sheet_->ColumnInfo().SetColumnInfo(column, width, (options >> 8 & 7) + 1, xf, options & 1);
}

void TXLSReader::MergeCells(const TXLSBlob& body)
{
    const std::uint16_t count = Word(body, 0);
    for (std::uint32_t i = 0; i < count && 2 + 8 * (i + 1) <= body.GetLength(); ++i) {
        const std::uint32_t at = 2 + 8 * i;
        const int firstRow = Word(body, at), lastRow = Word(body, at + 2);
        const int firstColumn = Word(body, at + 4), lastColumn = Word(body, at + 6);
        if (firstRow > lastRow || firstColumn > lastColumn || lastColumn > 255)
            continue;
        // All areas of a file together may cover one sheet's worth of positions, so that repeated
        // or overlapping areas of a damaged file stay bounded.
        const std::uint64_t size = std::uint64_t(lastRow - firstRow + 1) * (lastColumn - firstColumn + 1);
        if (size > mergeRoomLeft_)
            continue;
        mergeRoomLeft_ -= size;
        sheet_->MergeCells(firstRow, firstColumn, lastRow, lastColumn);
    }
}

void TXLSReader::Window2(const TXLSBlob& body)
{
    const std::uint16_t options = Word(body, 0);
    frozen_ = options & 0x0008;
    sheet_->SetDisplayGridlines(options >> 1 & 1);
    sheet_->SetDisplayZeros(options >> 4 & 1);
    sheet_->SetRightToLeft(options >> 6 & 1);
    // selected or not as the file says (the first sheet was selected when it was added)
    sheet_->SetSelected(options & 0x0200);
    sheet_->SetTopRow(Word(body, 2) + 1);
    sheet_->SetLeftColumn(Word(body, 4) + 1);
}

namespace {

// Left, centre and right sections of a header or footer text: each runs from its "&L", "&C" or
// "&R" to the next; text before any of them is centred. "&&" and the other codes stay as they are.
std::array<std::u16string, 3> HeaderSections(const std::u16string& text)
{
    std::array<std::u16string, 3> sections;
    std::size_t current = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            const char16_t code = text[i + 1];
            if (code == u'L' || code == u'C' || code == u'R') {
                current = code == u'L' ? 0 : code == u'C' ? 1 : 2;
            } else {
                sections[current] += text.substr(i, 2);
            }
            ++i;
            continue;
        }
        sections[current] += text[i];
    }
    return sections;
}

} // namespace

void TXLSReader::HeaderFooter(const TXLSBlob& body, bool header)
{
    if (body.GetLength() == 0)
        return;
    auto [left, centre, right] = HeaderSections(Biff8() ? WordString(body, 0) : ByteString(body, 0));
    IXLSPageSetup setup(sheet_->PageSetup());
    if (header) {
        setup.SetLeftHeader(std::move(left));
        setup.SetCenterHeader(std::move(centre));
        setup.SetRightHeader(std::move(right));
    } else {
        setup.SetLeftFooter(std::move(left));
        setup.SetCenterFooter(std::move(centre));
        setup.SetRightFooter(std::move(right));
    }
}

// BIFF8 drawing records go to the sheet's drawing, which drops a shape it cannot read and goes on;
// BIFF5 notes hold their text themselves.
void TXLSReader::DrawingRecord(std::uint16_t id, const Pieces& pieces)
{
    if (workbook_.GetSkipDrawings())
        return;
    if (!Biff8()) {
        if (id == idNote)
            Biff5Note(pieces[0]);
        return;
    }
    drawingRead_ = true;
    sheet_->Drawing()->ReadRecord(id, BlobList(pieces));
}

// The drop-down arrow of the validations, a combo box of the drawing: the sheet's writer leaves it
// to the program that opens the file, so it is not kept.
void TXLSReader::RemoveDropDown(std::uint32_t objectId)
{
    TMsoDrawing* drawing = sheet_->DrawingIfAny();
    if (!drawing || objectId > 0xFFFF)
        return;
    TMsoShapeContainer* shape = drawing->FindObject(std::uint16_t(objectId));
    const TXLSSheetParts* parts = sheet_->PartsIfAny();
    if (shape && shape->Kind() == TMsoShapeKind::ComboBox &&
        !(parts && parts->Autofilter().HoldsDropDown(shape)))
        drawing->RemoveShape(shape);
}

// A note's text: the first NOTE record gives the length of the whole text in bytes and as much of
// it as fits, further NOTE records with row 0xFFFF the rest. The bytes are joined before they are
// decoded, as a double-byte character may lie across two records.
void TXLSReader::Biff5Note(const TXLSBlob& body)
{
    const int row = Word(body, 0), column = Word(body, 2);
    const std::uint16_t count = Word(body, 4);
    const std::uint32_t here =
        std::min<std::uint32_t>(count, body.GetLength() - std::min(body.GetLength(), 6u));
    const std::string bytes = body.ReadAnsiChars(6, here);
    TXLSComments& comments = sheet_->Drawing()->Comments();
    if (row == 0xFFFF) {
        if (noteRow_ >= 0 && noteLeft_ > 0)
            if (TXLSComment* note = comments.Find(noteRow_, noteColumn_)) {
                noteBytes_ += bytes.substr(0, noteLeft_);
                noteLeft_ -= std::min(noteLeft_, here);
                note->SetText(EightBit(noteBytes_));
            }
        return;
    }
    noteRow_ = -1;
    if (column > 255)
        return;
    if (TXLSComment* note = comments.FindOrAdd(row, column)) {
        note->SetText(EightBit(bytes));
        noteRow_ = row;
        noteColumn_ = column;
        noteBytes_ = bytes;
        noteLeft_ = count - here;
    }
}

void TXLSReader::Setup(const TXLSBlob& body)
{
    IXLSPageSetup setup(sheet_->PageSetup());
    const std::uint16_t options = Word(body, 10);
    // bit 2: paper size, scale and orientation were never set
    if (!(options & 0x0004)) {
        setup.SetPaperSize(Word(body, 0));
        setup.SetZoom(Variant(int(Word(body, 2))));
        setup.SetOrientation(options & 0x0002 ? 1 : 2);
    }
    setup.SetFitToPagesWide(Variant(int(Word(body, 6))));
    setup.SetFitToPagesTall(Variant(int(Word(body, 8))));
    setup.SetBlackAndWhite(options & 0x0008);
    setup.SetDraft(options & 0x0010);
    setup.SetPrintNotes(options & 0x0020);
    const double headerMargin = body.GetDouble(16), footerMargin = body.GetDouble(24);
    if (std::isfinite(headerMargin) && std::isfinite(footerMargin)) {
        setup.SetHeaderMargin(headerMargin);
        setup.SetFooterMargin(footerMargin);
    }
    setup.SetZoom(Variant(!fitToPage_));
}

void TXLSReader::PageBreaks(const TXLSBlob& body, std::vector<int>& breaks)
{
    const std::uint32_t step = Biff8() ? 6 : 2;
    const std::uint16_t count = Word(body, 0);
    for (std::uint32_t i = 0; i < count && 2 + step * (i + 1) <= body.GetLength(); ++i)
        AddPageBreak(breaks, Word(body, 2 + step * i));
}

void TXLSReader::Pane(const TXLSBlob& body)
{
    const int x = Word(body, 0), y = Word(body, 2);
    const int top = Word(body, 4), left = Word(body, 6);
    if (frozen_)
        sheet_->FreezePanes(float(y), float(x), left, top);
    else
        sheet_->SplitPanes(top, left, x ? float((x - 390) / 113.879) : 0.0f,
                           y ? float((y - 255) / 20.0) : 0.0f);
}

// The filtered range comes from the sheet's hidden filter name; without one only the count is kept.
void TXLSReader::AutofilterInfo(const TXLSBlob& body)
{
    TXLSAutofilter& filter = sheet_->Parts().Autofilter();
    for (const SystemName& name : printNames_)
        if (name.code == 13 && name.sheet == sheetCounter_ && name.firstRow <= name.lastRow &&
            name.firstColumn <= name.lastColumn) {
            filter.SetRange(name.firstRow + 1, name.firstColumn + 1, name.lastColumn + 1, name.lastRow + 1);
            return;
        }
    if (const std::uint16_t count = Word(body, 0); count != 0 && count <= 256)
        filter.SetColumnCount(count);
}

void TXLSReader::Selection(const TXLSBlob& body)
{
    const std::uint16_t active = Word(body, 5);
    const std::uint16_t count = Word(body, 7);
    if (active >= count)
        return;
    const std::uint32_t at = 9 + 6 * std::uint32_t(active);
    const int firstRow = Word(body, at), firstColumn = body.GetByte(at + 4);
    int lastRow = Word(body, at + 2);
    const int lastColumn = body.GetByte(at + 5);
    // a whole column of the file's version
    if (firstRow == 0 && lastRow == BiffLastRow(Biff8() ? BiffVersion::Biff8 : BiffVersion::Biff5))
        lastRow = BiffLastRow(BiffVersion::Biff8);
    if (firstRow <= lastRow && firstColumn <= lastColumn)
        sheet_->SetSelection(firstRow, firstColumn, lastRow, lastColumn);
}

namespace {

// The macro project storage and the controls stream of the file, when it has them.
void KeepFileItems(TXLSWorkbook& workbook, xls::cfb::Storage& root, BiffVersion version)
{
    std::unique_ptr<TXLSFileItem> project = std::make_unique<TXLSFileStorage>(
        version == BiffVersion::Biff8 ? u"_VBA_PROJECT_CUR" : u"_VBA_PROJECT");
    std::unique_ptr<TXLSFileItem> controls = std::make_unique<TXLSFileStream>(u"Ctls");
    if (project->Load(root) != xlsOK)
        project.reset();
    if (controls->Load(root) != xlsOK)
        controls.reset();
    workbook.KeepFileItems(std::move(project), std::move(controls), version);
}

int ReadFrom(TXLSWorkbook& workbook, TXLSReadStream& stream, int opened, BiffVersion& version)
{
    if (opened != xlsOK)
        return opened;
    workbook.KeepFileItems(nullptr, nullptr, std::nullopt);
    TXLSReader reader(workbook, stream);
    const int result = reader.Read();
    stream.CloseStream();
    if (result == xlsOK) {
        version = reader.Version() == 0x0600 ? BiffVersion::Biff8 : BiffVersion::Biff5;
        if (!stream.BareMode())
            KeepFileItems(workbook, stream.Storage(), version);
    }
    stream.CloseStorage();
    return result;
}

} // namespace

int ReadWorkbookFile(TXLSWorkbook& workbook, const std::filesystem::path& fileName,
                     const std::optional<std::u16string>& password, BiffVersion& version)
{
    TXLSReadStream stream(password);
    const int opened = stream.OpenFile(fileName);
    return ReadFrom(workbook, stream, opened, version);
}

int ReadWorkbookStream(TXLSWorkbook& workbook, std::istream& source,
                       const std::optional<std::u16string>& password, BiffVersion& version)
{
    TXLSReadStream stream(password);
    const int opened = stream.OpenStream(source);
    return ReadFrom(workbook, stream, opened, version);
}
