/*
 * Turns worksheets into one RTF document, each worksheet row becoming a table row. Document runs
 * SheetRows for each sheet first, and these calls collect the fonts and colours they meet in a
 * shared TXLSRTFStyles; only then can the font and colour tables be written, ahead of the rows in
 * the output. Lengths are in twips, 1440 to the inch, and a sheet set to fit one page wide is
 * shrunk by a factor that its columns, row heights, fonts and indents all share. Pictures come
 * from the sheet's drawing and from AddPicture, which must be called before the export. The file
 * methods report failures as a result code, while the stream methods let exceptions through.
 */
#include "xls/convert/RtfExport.h"

#include "xls/core/XLSResult.h"

#include "xls/convert/WideStream.h"
#include "xls/core/ValueFormat.h"
#include "xls/core/XLSCodePage.h"
#include "xls/drawing/DrawingGroup.h"
#include "xls/drawing/SheetDrawing.h"
#include "xls/model/Range.h"
#include "xls/model/RangeViews.h"
#include "xls/model/Workbook.h"
#include "xls/model/Worksheet.h"
#include "xls/model/Worksheets.h"

#include <cmath>
#include <exception>

namespace {

// RTF readers skip raw line breaks, but a break does end a control word, and several places below
// rely on that. A visible break inside a cell needs a control word instead, see EscapeText.
const char* const lineEnd = "\r\n";

std::string Num(long long value)
{
    return std::to_string(value);
}

// Halves go away from zero: 292.5 gives 293.
long long Round(double value)
{
    return std::llround(value);
}

struct PaperSize {
    int width, height;
};

// Twips of the paper-size codes 1..41; {0, 0} where a code has no size.
PaperSize PaperTwips(int code)
{
    // Entry n - 1 belongs to code n, so the {0, 0} entries for codes 24 to 26 must stay to keep
    // the later ones in place. Code 9, for example, gives 11908 by 16840, an A4 sheet.
    static const PaperSize sizes[] = {
        {12242, 15842}, {12242, 15842}, {15842, 24482}, {24482, 15842}, {12242, 20162}, {7922, 12242},
        {10802, 15122}, {16840, 23813}, {11908, 16840}, {11908, 16840}, {8393, 11908},  {14175, 20071},
        {8393, 11908},  {12242, 18722}, {12191, 15593}, {14402, 20162}, {15842, 24482}, {12242, 15842},
        {5582, 12782},  {5942, 13682},  {6482, 14942},  {6482, 15842},  {7202, 16562},  {0, 0},
        {0, 0},         {0, 0},         {6238, 12474},  {9186, 12985},  {18371, 25967}, {12985, 18371},
        {6465, 9186},   {6465, 12985},  {14175, 20015}, {9980, 14175},  {9980, 7089},   {6238, 13041},
        {5582, 10802},  {5222, 9362},   {21422, 15842}, {12242, 18722}, {12242, 18722},
    };
    if (code < 1 || code > static_cast<int>(std::size(sizes)))
        return {0, 0};
    return sizes[code - 1];
}

// Paper width and height as printed: exchanged for landscape.
PaperSize PrintedPaper(const TXLSPageSetup& setup)
{
    const PaperSize paper = PaperTwips(setup.paperSize);
    if (!setup.portrait)
        return {paper.height, paper.width};
    return paper;
}

// A margin of 0.75 inch gives 1080 twips.
int MarginTwips(double inches)
{
    return static_cast<int>(Round(inches * 1440));
}

// Two digits per byte, with a line break before every block of 127 bytes. The break before the
// first block matters: it ends the control word that PictureText puts in front, which would
// otherwise swallow the first digits as part of its name or number. Empty data gives an empty
// text.
std::string Hex(const std::vector<std::uint8_t>& data)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(data.size() * 2 + data.size() / 127 * 2 + 2);
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i % 127 == 0)
            out += lineEnd;
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// Decides the side for cells whose horizontal alignment is none of those SheetRows handles by
// name: these types go right, all others, empty values included, go left.
bool RightAlignedValue(const Variant& value)
{
    switch (value.type()) {
    case Variant::Type::Integer:
    case Variant::Type::Double:
    case Variant::Type::Date:
    case Variant::Type::Boolean:
        return true;
    default:
        return false;
    }
}

} // namespace

// Returns the colour's number in the colour table, adding it on first use. Numbers start at 1
// because entry 0 is the empty one ColorTable writes first. The top byte is dropped before the
// lookup, so values that differ only there share an entry.
int TXLSRTFStyles::ColorIndex(std::uint32_t rgb)
{
    rgb &= 0xFFFFFF;
    const auto found = colorIndex_.find(rgb);
    if (found != colorIndex_.end())
        return found->second;
    colors_.push_back(rgb);
    colorIndex_.emplace(rgb, static_cast<int>(colors_.size()));
    return static_cast<int>(colors_.size());
}

// Names that differ only in case share one number, and the spelling met first is the one written.
// Numbers start at 1 and must agree with the i + 1 that FontTable writes.
int TXLSRTFStyles::FontIndex(const std::u16string& name)
{
    const std::u16string key = WideUpperCase(name);
    const auto found = fontIndex_.find(key);
    if (found != fontIndex_.end())
        return found->second;
    fonts_.push_back(name);
    fontIndex_.emplace(key, static_cast<int>(fonts_.size()));
    return static_cast<int>(fonts_.size());
}

std::string TXLSRTFStyles::FontTable() const
{
    if (fonts_.empty())
        return {};
    std::string out = "{\\fonttbl ";
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        out += "{\\f" + Num(static_cast<long long>(i + 1)) + " \\fnil " +
               TXLSRTFExport::EscapeText(fonts_[i]) + ";}" + lineEnd;
    return out + "}" + lineEnd;
}

// The lone semicolon after the keyword is entry 0, the reader's default colour, which puts
// colors_[0] at number 1. Red is in the lowest byte: 0x0000FF gives \red255\green0\blue0.
std::string TXLSRTFStyles::ColorTable() const
{
    if (colors_.empty())
        return {};
    std::string out = "{\\colortbl ;";
    for (std::uint32_t rgb : colors_)
        out += "\\red" + Num(rgb & 0xFF) + "\\green" + Num(rgb >> 8 & 0xFF) + "\\blue" +
               Num(rgb >> 16 & 0xFF) + ";";
    return out + "}" + lineEnd;
}

std::string TXLSRTFExport::EscapeText(const std::u16string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == u'\r' || c == u'\n') {
            // A CR LF pair counts as one break, so its LF is skipped; a CR or an LF alone also
            // gives one.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            // The space ends the control word and is not shown; without it a following letter
            // would become part of the word.
            out += "\\line ";
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            const std::string byte = WideToAnsi(std::u16string(1, c));
            // Characters the 8-bit code page lacks go as Unicode with '?' for older readers.
            if (byte == "?")
                out += "\\u" + Num(static_cast<std::int16_t>(c)) + "?";
            else
                out += byte;
        }
    }
    return out;
}

int TXLSRTFExport::ColumnTwips(double width)
{
    // From width 1 up, 7 pixels per character plus 5 of padding; below 1, in proportion to the
    // width, so that 0 stays 0. At 96 pixels to the inch a pixel is 15 twips: a width of 8.43
    // gives 59 + 5 = 64 pixels, or 960 twips.
    const long long pixels = width >= 1 ? Round(width * 7) + 5 : Round(width * 100 / 8);
    return static_cast<int>(Round(pixels * 1440.0 / 96));
}

std::string TXLSRTFExport::PageLine(const IXLSWorksheet& sheet)
{
    const TXLSPageSetup& setup = sheet.PageSetup();
    std::string out;
    const PaperSize paper = PrintedPaper(setup);
    if (paper.width > 0)
        out += "\\paperw" + Num(paper.width) + "\\paperh" + Num(paper.height);
    // The two arrays run in parallel, so their order must match. A margin of zero is not written,
    // which leaves the reader's default in force.
    const double margins[] = {setup.leftMargin, setup.rightMargin, setup.topMargin, setup.bottomMargin};
    const char* const words[] = {"\\margl", "\\margr", "\\margt", "\\margb"};
    for (int i = 0; i < 4; ++i)
        if (margins[i] > 0)
            out += words[i] + Num(MarginTwips(margins[i]));
    if (!setup.portrait)
        out += "\\landscape";
    return out + lineEnd;
}

// The factor that shrinks a table to the printable width, or 1.0 when the sheet is not set to fit
// one page wide. It never enlarges.
double TXLSRTFExport::FitScale(const IXLSWorksheet& sheet, double tableTwips)
{
    const TXLSPageSetup& setup = sheet.PageSetup();
    if (!setup.fitMode || setup.fitToPagesWide != 1)
        return 1.0;
    // A paper code without a size has width 0, so the result is zero or less with ordinary margins
    // and the next test returns 1.0.
    const double printable =
        PrintedPaper(setup).width - MarginTwips(setup.leftMargin) - MarginTwips(setup.rightMargin);
    // This also catches a table of width 0, so the division below has a positive divisor.
    if (printable < 1 || printable >= tableTwips)
        return 1.0;
    // A4 upright with margins of 0.7 inch leaves 11908 - 2 * 1008 = 9892 twips, so a table of
    // 19784 gets 0.5. A factor under 0.3 is given up and the table keeps its full size.
    const double scale = printable / tableTwips;
    return scale < 0.3 ? 1.0 : scale;
}

std::string TXLSRTFExport::PictureText(const TXLSRTFPicture& picture)
{
    const char* word = nullptr;
    switch (picture.kind) {
    case XLSPictureKind::Jpeg:
        word = "{\\pict\\jpegblip";
        break;
    case XLSPictureKind::Png:
        word = "{\\pict\\pngblip";
        break;
    case XLSPictureKind::Dib:
        word = "{\\pict\\dibitmap0";
        break;
    default:
        return {};
    }
    return word + Hex(picture.data) + "}" + lineEnd;
}

// Style and weight together choose the keyword, and an empty text means the pair has no RTF form
// here. A continuous line of medium weight gives \brdrs\brdrw40, as the width is 20 twips per
// level.
std::string TXLSRTFExport::BorderText(std::int32_t lineStyle, std::int32_t weight)
{
    int level; // 0 hairline, 1 thin, 2 medium, 3 thick
    switch (weight) {
    case xlWeightHairline:
        level = 0;
        break;
    case xlWeightThin:
        level = 1;
        break;
    case xlWeightMedium:
        level = 2;
        break;
    case xlWeightThick:
        level = 3;
        break;
    default:
        return {};
    }
    const char* word;
    switch (lineStyle) {
    case xlLineContinuous:
        if (level == 0)
            return "\\brdrhair";
        word = "\\brdrs";
        break;
    case 4:
        word = "\\brdrdashd";
        break;
    case 5:
        word = "\\brdrdashdd";
        break;
    case 13:
        word = "\\brdrdashdotstr";
        break;
    case -4118:
        word = "\\brdrdot";
        break;
    case -4115:
        word = "\\brdrdashsm";
        break;
    // A double line is written at thick weight only, with a fixed width.
    case -4119:
        return level == 3 ? "\\brdrdb\\brdrw20" : "";
    default:
        return {};
    }
    // Only the continuous style has a hairline form, handled above.
    if (level == 0)
        return {};
    return std::string(word) + "\\brdrw" + Num(level * 20);
}

// Collects the drawing's JPEG, PNG and DIB pictures with the row and column of their shapes, both
// counted from 0 as in SheetRows. A sheet without a drawing gives an empty list.
std::vector<TXLSRTFPicture> TXLSRTFExport::SheetPictures(const IXLSWorksheet& sheet)
{
    std::vector<TXLSRTFPicture> pictures;
    TMsoDrawing* drawing = sheet.DrawingIfAny();
    if (!drawing)
        return pictures;
    const TXLSShapes& shapes = drawing->Pictures();
    for (int i = 1; i <= shapes.Count(); ++i) {
        const TXLSPicture* shape = shapes.Get(i);
        const TMSOPicture* stored = shape ? shape->Picture() : nullptr;
        if (!stored || !stored->data)
            continue;
        TXLSRTFPicture picture;
        switch (stored->type) {
        case msoPictureJPEG:
            picture.kind = XLSPictureKind::Jpeg;
            break;
        case msoPicturePNG:
            picture.kind = XLSPictureKind::Png;
            break;
        case msoPictureDIB:
            picture.kind = XLSPictureKind::Dib;
            break;
        default:
            continue; // metafiles are left out
        }
        picture.row = shape->Row();
        picture.column = shape->Column();
        picture.data = stored->data->Bytes();
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// The sheet's address is the key, so the export must be given the same object. Pictures add up
// over several calls and stay stored after an export.
void TXLSRTFExport::AddPicture(const IXLSWorksheet* sheet, TXLSRTFPicture picture)
{
    pictures_[sheet].push_back(std::move(picture));
}

// Builds each row in one pass as two texts: the definition, with the right edge and look of each
// cell, and the contents. RTF needs the whole definition before the first content, so they are
// joined only at the end of the row. Rows and columns count from 0 here, while RangeRC and the
// picture keys count from 1.
std::string TXLSRTFExport::SheetRows(IXLSWorksheet& sheet, TXLSRTFStyles& styles)
{
    const TXLSCellHeap& heap = sheet.CellHeap();
    // With an empty heap these zeros stay, and the sheet comes out as a table of one cell.
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (heap.RowCount() > 0 && heap.ColumnCount() > 0) {
        r1 = heap.MinRow();
        c1 = heap.MinColumn();
        r2 = heap.MaxRow();
        c2 = heap.MaxColumn();
    }
    std::vector<double> widths;
    double table = 0;
    for (int c = c1; c <= c2; ++c) {
        widths.push_back(sheet.ColumnInfo().GetColumnWidth(c));
        table += ColumnTwips(widths.back());
    }
    // Needs the unscaled width of the whole table, so the columns are measured before any row is
    // built. Each sheet overwrites the value in styles.
    styles.scale = FitScale(sheet, table);
    const double scale = styles.scale;

    // Holds pointers into shown and pictures_, so neither may change while rows are built. emplace
    // keeps the first entry for a cell: a picture of the sheet's own drawing wins over one from
    // AddPicture. Pictures outside the used range are dropped.
    std::unordered_map<std::string, const TXLSRTFPicture*> pictureAt;
    const std::vector<TXLSRTFPicture> shown = SheetPictures(sheet);
    auto enter = [&](const std::vector<TXLSRTFPicture>& pictures) {
        for (const TXLSRTFPicture& p : pictures)
            if (p.row >= r1 && p.row <= r2 && p.column >= c1 && p.column <= c2)
                pictureAt.emplace(Num(p.row + 1) + "," + Num(p.column + 1), &p);
    };
    enter(shown);
    if (const auto found = pictures_.find(&sheet); found != pictures_.end())
        enter(found->second);

    const std::string indent = Num(Round(scale * 30));
    std::string out;
    for (int r = r1; r <= r2; ++r) {
        std::string definition = "\\trowd\\trql\\trleft36";
        // The minus sign asks for an exact height instead of a minimum. A height of 15 at scale 1
        // gives \trrh-293. Other rows get no height, so the reader fits them to their contents.
        if (sheet.RowInfo().HasCustomHeight(r))
            definition += "\\trrh-" + Num(Round(sheet.RowInfo().GetRowHeight(r) * scale * 19.5));
        std::string contents;
        long long right = 36;
        for (int c = c1; c <= c2; ++c) {
            // \cellx takes the right edge of a cell, not its width, so the sum starts at the row's
            // left offset of 36 and grows for merged columns too: two columns of 960 twips end at
            // 996 and 1956.
            right += ColumnTwips(widths[c - c1] * scale);
            const TXLSMergeArea* area = heap.MergeMasterOf(r, c);
            const bool covered = area && (area->MasterRow != r || area->MasterColumn != c);
            const bool firstColumn = area && area->MasterColumn == c;
            const bool vertical = area && area->MergeRows >= 2;
            IXLSRange cell = sheet.RangeRC(r + 1, c + 1, c + 1, r + 1);

            definition += lineEnd;
            // The master's row opens a vertical merge and the rows below continue it, marked in
            // the first column of the area only.
            if (firstColumn && vertical)
                definition += area->MasterRow == r ? "\\clvmgf" : "\\clvmrg";
            // Alignment, borders and fill come from the master cell alone.
            if (!covered) {
                const std::int32_t valign = cell->GetVerticalAlignment();
                definition += valign == xlAlignTop      ? "\\clvertalt"
                              : valign == xlAlignCenter ? "\\clvertalc"
                                                        : "\\clvertalb";
                IXLSBorders borders = cell->Borders();
                const std::pair<std::int32_t, const char*> edges[] = {{xlEdgeTop, "\\clbrdrt "},
                                                                      {xlEdgeRight, "\\clbrdrr "},
                                                                      {xlEdgeLeft, "\\clbrdrl "},
                                                                      {xlEdgeBottom, "\\clbrdrb "}};
                for (const auto& [kind, word] : edges) {
                    IXLSBorder border = borders->Item(kind);
                    const std::int32_t style = border->GetLineStyle();
                    if (style == xlLineNone)
                        continue;
                    definition += std::string(word) + BorderText(style, border->GetWeight()) + "\\brdrcf" +
                                  Num(styles.ColorIndex(border->GetColor())) + " ";
                }
                IXLSInterior interior = cell->Interior();
                if (interior->GetPattern() != xlLineNone)
                    definition += "\\clcbpat" + Num(styles.ColorIndex(interior->GetColor()));
            }
            // A merged area gets one \cellx per row, at its last column, so that the cell spans
            // the full width. The number of \cellx words in a row must equal the number of \cell
            // words below.
            if (!area || c == area->MasterColumn + area->MergeColumns - 1)
                definition += "\\cellx" + Num(right);

            // Comes before the test for covered cells, so a picture placed in one is still
            // written.
            if (const auto found = pictureAt.find(Num(r + 1) + "," + Num(c + 1)); found != pictureAt.end())
                contents += PictureText(*found->second);
            // Of the covered cells, only those in the first column of a vertical merge go on, to
            // supply the empty \cell that matches their row's \cellx.
            if (covered && !(firstColumn && vertical))
                continue;
            IXLSFont font = cell->Font();
            // \fs counts half points: size 10 gives \fs20 at scale 1 and \fs10 at scale 0.5.
            std::string format = "\\f" + Num(styles.FontIndex(font->GetName())) + "\\fs" +
                                 Num(Round(font->GetSize() * 2 * scale));
            if (font->GetItalic())
                format += "\\i";
            if (font->GetBold())
                format += "\\b";
            if (font->GetStrikethrough())
                format += "\\strike";
            // Without \cf the text keeps the reader's default colour.
            const std::int32_t colour = font->GetColorIndex();
            if (colour != xlColorAutomatic && colour != xlColorNone)
                format += "\\cf" + Num(styles.ColorIndex(font->GetColor()));
            switch (font->GetUnderline()) {
            case xlUnderlineSingle:
                format += "\\ul";
                break;
            case xlUnderlineSingleAccounting:
                format += "\\uld";
                break;
            case xlUnderlineDouble:
            case xlUnderlineDoubleAccounting:
                format += "\\uldb";
                break;
            default:
                break;
            }
            // A covered cell counts as empty, as its text belongs to the master.
            const Variant value = covered ? Variant() : sheet.GetValue(r, c);
            switch (cell->GetHorizontalAlignment()) {
            case xlAlignRight:
                format += "\\qr\\ri" + indent;
                break;
            case xlAlignLeft:
                format += "\\ql\\li" + indent;
                break;
            case xlAlignJustify:
                format += "\\qj";
                break;
            case xlAlignCenter:
                format += "\\qc";
                break;
            default:
                format += RightAlignedValue(value) ? "\\qr\\ri" + indent : "\\li" + indent;
                break;
            }
            if (cell->GetVerticalAlignment() == xlAlignTop)
                format += "\\sb" + Num(Round(scale * 25));
            // \pard and \plain clear what the previous cell set, and \intbl must follow \pard
            // because that clears it too. The line break after format ends its last control word;
            // otherwise a cell text of 5 after \li30 would read as \li305.
            contents += std::string("\\pard\\intbl\\plain") + lineEnd + format + lineEnd;
            if (!covered)
                contents += EscapeText(TXLSFormater::FormatValue(value, cell->GetNumberFormat()));
            contents += std::string("\\cell") + lineEnd;
        }
        out += definition + lineEnd + contents + "\\row" + lineEnd;
    }
    return out;
}

// The rows are built before the header because SheetRows fills the tables. One TXLSRTFStyles
// serves all sheets, so a font or colour number means the same throughout the document.
std::string TXLSRTFExport::Document(const std::vector<IXLSWorksheet*>& sheets)
{
    TXLSRTFStyles styles;
    std::string rows;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // Starts a new page between sheets, after \pard has left the table.
        if (i > 0)
            rows += std::string("\\pard \\page \\par") + lineEnd;
        rows += SheetRows(*sheets[i], styles);
    }
    std::string out = "{\\rtf1\\ansi\n\r";
    out += styles.FontTable();
    out += styles.ColorTable();
    // Paper and margins are written once for the document, taken from the last sheet. The test
    // also keeps back() off an empty list.
    if (!sheets.empty())
        out += PageLine(*sheets.back());
    return out + rows + "}";
}

namespace {

std::vector<IXLSWorksheet*> AllSheets(TXLSWorkbook& workbook)
{
    std::vector<IXLSWorksheet*> sheets;
    IXLSWorkSheets& list = workbook.Worksheets();
    for (int i = 1; i <= list.Count(); ++i)
        sheets.push_back(list.Item(i));
    return sheets;
}

} // namespace

int TXLSRTFExport::ToFile(const std::vector<IXLSWorksheet*>& sheets, const std::u16string& fileName)
{
    try {
        // The text is complete before the file is opened, so an exception while building it leaves
        // an existing file untouched.
        const std::string text = Document(sheets);
        TWFileStream file(fileName, fmCreate);
        // A short write counts as a failure too.
        return file.Write(text.data(), text.size()) == text.size() ? xlsOK : xlsFail;
    } catch (const std::exception&) {
        return xlsFail;
    }
}

int TXLSRTFExport::SaveWorkbookToFile(TXLSWorkbook& workbook, const std::u16string& fileName)
{
    return ToFile(AllSheets(workbook), fileName);
}

int TXLSRTFExport::SaveSheetToFile(IXLSWorksheet& sheet, const std::u16string& fileName)
{
    return ToFile({&sheet}, fileName);
}

// Appends to the bytes already in stream. The document is finished first, so if building it
// throws, the exception reaches the caller and stream is unchanged.
int TXLSRTFExport::SaveWorkbookToStream(TXLSWorkbook& workbook, std::vector<std::uint8_t>& stream)
{
    const std::string text = Document(AllSheets(workbook));
    stream.insert(stream.end(), text.begin(), text.end());
    return xlsOK;
}

// Appends in the same way, and exceptions reach the caller here too.
int TXLSRTFExport::SaveSheetToStream(IXLSWorksheet& sheet, std::vector<std::uint8_t>& stream)
{
    const std::string text = Document({&sheet});
    stream.insert(stream.end(), text.begin(), text.end());
    return xlsOK;
}
