#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class IXLSWorksheet;
class TXLSWorkbook;

// Kinds of stored pictures.
enum class XLSPictureKind : std::uint8_t { Emf, Wmf, Pict, Jpeg, Png, Dib };

// A picture whose anchor's top-left cell is (row, column), 0-based.
struct TXLSRTFPicture {
    int row = 0;
    int column = 0;
    XLSPictureKind kind = XLSPictureKind::Png;
    std::vector<std::uint8_t> data;
};

// The font and colour tables of one RTF document, filled while its rows are built.
class TXLSRTFStyles {
public:
    // 1-based index of an entry, appended when new; font names compare without regard to case and
    // keep their first spelling. rgb holds red in the low byte.
    int ColorIndex(std::uint32_t rgb);
    int FontIndex(const std::u16string& name);
    // "{\fonttbl ...}" and "{\colortbl ;...}" lines, empty when nothing was used.
    std::string FontTable() const;
    std::string ColorTable() const;

    double scale = 1.0;

private:
    std::vector<std::uint32_t> colors_;
    std::unordered_map<std::uint32_t, int> colorIndex_;
    std::vector<std::u16string> fonts_;
    std::unordered_map<std::u16string, int> fontIndex_;
};

// Writes the used range of a sheet, or of every sheet of a workbook, as one RTF table per sheet
// with the formatted cell texts, fonts, colours, alignments, borders, shading, merged cells and
// pictures, on the page size and margins of the sheet's page setup. Results: 1, or -1 when the
// file cannot be created or written.
class TXLSRTFExport {
public:
    int SaveWorkbookToFile(TXLSWorkbook& workbook, const std::u16string& fileName);
    int SaveWorkbookToStream(TXLSWorkbook& workbook, std::vector<std::uint8_t>& stream);
    int SaveSheetToFile(IXLSWorksheet& sheet, const std::u16string& fileName);
    int SaveSheetToStream(IXLSWorksheet& sheet, std::vector<std::uint8_t>& stream);

    // A picture shown on a sheet besides the sheet's own; JPEG, PNG and DIB pictures are written,
    // other kinds left out.
    void AddPicture(const IXLSWorksheet* sheet, TXLSRTFPicture picture);
    // The pictures of the sheet's drawing that the document can show, at their anchors' top-left cells.
    static std::vector<TXLSRTFPicture> SheetPictures(const IXLSWorksheet& sheet);

    // The document of the given sheets.
    std::string Document(const std::vector<IXLSWorksheet*>& sheets);

    // Helpers with a meaning of their own.
    static std::string EscapeText(const std::u16string& text);
    // Column width in characters to twips, and the "\paperw.." page line of a sheet.
    static int ColumnTwips(double width);
    static std::string PageLine(const IXLSWorksheet& sheet);
    // The width scale of a sheet whose page setup fits one page wide.
    static double FitScale(const IXLSWorksheet& sheet, double tableTwips);
    static std::string PictureText(const TXLSRTFPicture& picture);
    static std::string BorderText(std::int32_t lineStyle, std::int32_t weight);

private:
    std::string SheetRows(IXLSWorksheet& sheet, TXLSRTFStyles& styles);
    int ToFile(const std::vector<IXLSWorksheet*>& sheets, const std::u16string& fileName);

    std::unordered_map<const IXLSWorksheet*, std::vector<TXLSRTFPicture>> pictures_;
};
