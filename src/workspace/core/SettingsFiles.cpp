#include "workspace/core/SettingsFiles.h"

#include "workspace/core/NumberText.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

// Description endings of the "stvrn.ini" lines.
const std::string AutoEnding = " (Auto! Do not edit!)";
const std::string HelpEnding = ", see F1 Help)";

// The stored names of a first start.
const IniSettings DefaultNames;

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Removes the first occurrence of a marker, letter case ignored; false when there is none.
bool RemoveMarker(std::string& line, const std::string& marker)
{
    const std::size_t pos = Lower(line).find(Lower(marker));
    if (pos == std::string::npos)
        return false;
    line.erase(pos, marker.size());
    return true;
}

// True when the first occurrence of the ending is at the end of the name.
bool EndsWithFirst(const std::string& name, const std::string& ending)
{
    const std::string lower = Lower(name);
    const std::size_t pos = lower.find(ending);
    return pos != std::string::npos && pos + ending.size() == lower.size();
}

} // namespace

int SettingsLineReader::ReadIntLine(int min, int max)
{
    if (SettingsErrorCount != 0)
        return 0;
    while (pos_ < text_.size() && (unsigned char)text_[pos_] < 33)
        ++pos_;
    // At the end of the file the value is 0, which the range check still sees.
    int value = 0;
    bool readable = true;
    if (pos_ < text_.size()) {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && (unsigned char)text_[pos_] >= 33 && pos_ - start < 32)
            ++pos_;
        readable = ReadWholeNumber(std::string(text_.substr(start, pos_ - start)), value);
        // The rest of the line is ignored.
        std::string rest;
        ReadTextLine(rest);
    }
    if (!readable || value < min || value > max) {
        SettingsErrorCount += 1;
        return 0;
    }
    return value;
}

std::string SettingsLineReader::ReadLengthLine(const NumberFormat& nf)
{
    if (SettingsErrorCount != 0)
        return "0";
    std::string line;
    ReadTextLine(line);
    std::size_t start = 0;
    while (start < line.size() && (unsigned char)line[start] <= ' ')
        ++start;
    line.erase(0, start);
    const std::size_t end = line.find_first_of(" \t", 1);
    if (line.empty() || end == std::string::npos) {
        SettingsErrorCount += 1;
        return "0";
    }
    int failures = 0;
    const double value = ParseFixedFloat(nf, line.substr(0, end), failures);
    if (failures != 0 || value < 0 || value > double(FixedLimit) / nf.sizeScale) {
        SettingsErrorCount += 1;
        return "0";
    }
    return FormatFixed(nf, nf.sizeAccuracy, value);
}

bool SettingsLineReader::ReadTextLine(std::string& line)
{
    line.clear();
    if (pos_ >= text_.size())
        return false;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsLineEnd(text_[pos_]))
        ++pos_;
    line.assign(text_.substr(start, pos_ - start));
    if (pos_ < text_.size() && text_[pos_] == '\r')
        ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n')
        ++pos_;
    return true;
}

void SettingsLineWriter::WriteFlagLine(bool value, const std::string& description)
{
    WriteTextLine(std::string(value ? "1" : "0") + "   " + description);
}

void SettingsLineWriter::WriteIntLine(int value, const std::string& description)
{
    WriteTextLine(std::to_string(value) + "   " + description);
}

void SettingsLineWriter::WriteLengthLine(const std::string& value, const std::string& description)
{
    WriteTextLine(TrimBlanks(value) + "   " + description);
}

void SettingsLineWriter::WriteTextLine(const std::string& text)
{
    text_ += text;
    text_ += "\r\n";
}

std::string StoredFileName(const std::string& name)
{
    std::string result = name;
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

int ReadIniSettings(std::string_view text, IniSettings& ini)
{
    SettingsLineReader r(text);
    std::string line;
    r.ReadTextLine(line);
    ini.TaskFileName = StoredFileName(line);
    r.ReadTextLine(line);
    ini.StockFileName = StoredFileName(line);
    r.ReadTextLine(line);
    ini.SampleFileName = StoredFileName(line);
    ini.KeepCurrentSettings = r.ReadFlagLine();
    ini.ImageAutoOpen = r.ReadFlagLine();
    ini.LayoutViewFormat = r.ReadIntLine(0, 13);
    ini.LayoutShowFormat = r.ReadIntLine(0, 3);
    FormatSettings& f = ini.Format;
    f.SizeAccuracy = r.ReadIntLine(-8, 6);
    f.CostAccuracy = r.ReadIntLine(0, 3);
    f.FeetFormat = r.ReadFlagLine();
    f.FullFractionFormat = r.ReadFlagLine();
    f.MarkLengthQuads = r.ReadIntLine(0, 4);
    f.ImportSeparatorCode = r.ReadIntLine(0, 9);
    ini.IterationMultiplier = r.ReadIntLine(1, 555);
    ini.ShowPrompts = r.ReadFlagLine();
    ini.PlaySounds = r.ReadFlagLine();
    ini.LayoutsByMark = r.ReadIntLine(0, 1);
    f.ImportHeaderLine = r.ReadIntLine(0, 1);
    ini.AutoExportMode = r.ReadIntLine(0, 20);
    f.PieceColumnOrder = r.ReadIntLine(0, 5);
    f.StockColumnOrder = r.ReadIntLine(0, 5);
    ini.SavedFontSizeCorrection = r.ReadIntLine(-9, 9);
    f.CostColumnOn = r.ReadFlagLine();
    ini.MaxStackingBins = r.ReadIntLine(0, 33);
    ini.IgnorePieceQty = r.ReadIntLine(0, 200);
    if (ini.MaxStackingBins < 2)
        ini.MaxStackingBins = 5;
    ini.LabelLeftMarginInc = r.ReadIntLine(-1, 9);
    ini.LabelTopMarginInc = r.ReadIntLine(-2, 9);
    ini.LabelFontSizeDec = r.ReadIntLine(-1, 9);
    ini.LayoutImageFormat = r.ReadIntLine(0, 2);
    ini.AutoRunClose = r.ReadIntLine(0, 1);
    r.ReadTextLine(line);
    ini.ExportFileName =
        line.find("Reserved") != std::string::npos ? DefaultNames.ExportFileName : StoredFileName(line);
    r.ReadTextLine(line);
    ini.ImportFileName =
        line.find("Reserved") != std::string::npos ? DefaultNames.ImportFileName : StoredFileName(line);
    ini.KeepLayNoOnSeq = r.ReadFlagLine();
    for (int i = 0; i < IniReservedLineCount; ++i)
        r.ReadIntLine(0, 0);

    if (r.SettingsErrorCount == 0) {
        if (ini.AutoRunClose > 0)
            ini.AutoRunClose = 0;
        if (ini.IterationMultiplier > 99)
            ini.IterationMultiplier = 99;
        if (f.ImportSeparatorCode > 5)
            f.ImportSeparatorCode = 9;
        if (f.ImportSeparatorCode < 1)
            f.ImportSeparatorCode = 3;
        if (f.MarkLengthQuads < 1)
            f.MarkLengthQuads = 1;
    }
    return r.SettingsErrorCount;
}

std::string IniSettingsText(const IniSettings& ini)
{
    const FormatSettings& f = ini.Format;
    SettingsLineWriter w;
    w.WriteTextLine(ini.TaskFileName);
    w.WriteTextLine(ini.StockFileName);
    w.WriteTextLine(ini.SampleFileName);
    w.WriteFlagLine(ini.KeepCurrentSettings, " Keep Current Settings" + AutoEnding);
    w.WriteFlagLine(ini.ImageAutoOpen, " Image Auto Open" + AutoEnding);
    w.WriteIntLine(ini.LayoutViewFormat, " Layout View Format" + AutoEnding);
    w.WriteIntLine(ini.LayoutShowFormat, " Layout Show Format" + AutoEnding);
    w.WriteIntLine(f.SizeAccuracy, " Size Decim/Fract Accuracy" + AutoEnding);
    w.WriteIntLine(f.CostAccuracy, " Cost Decimal Accuracy" + AutoEnding);
    w.WriteFlagLine(f.FeetFormat, " Fract. feet format" + AutoEnding);
    w.WriteFlagLine(f.FullFractionFormat, " Fract. full format" + AutoEnding);
    w.WriteIntLine(f.MarkLengthQuads, " Box Mark Max.Length/4" + AutoEnding);
    w.WriteIntLine(f.ImportSeparatorCode, " Import column separators" + AutoEnding);
    w.WriteIntLine(ini.IterationMultiplier, "Iteration Multiplier (20; 1..99" + HelpEnding);
    w.WriteFlagLine(ini.ShowPrompts, " Show Prompts" + AutoEnding);
    w.WriteFlagLine(ini.PlaySounds, " Play Sounds" + AutoEnding);
    w.WriteIntLine(ini.LayoutsByMark, " Layouts to differ by piece marks too (0; 0/1" + HelpEnding);
    w.WriteIntLine(f.ImportHeaderLine, " Import file header line" + AutoEnding);
    w.WriteIntLine(ini.AutoExportMode, " Solution Auto Export (0; 0..20" + HelpEnding);
    w.WriteIntLine(f.PieceColumnOrder, " Part import column order code" + AutoEnding);
    w.WriteIntLine(f.StockColumnOrder, " Stock import column order code" + AutoEnding);
    w.WriteIntLine(ini.SavedFontSizeCorrection, " User correction to font size" + AutoEnding);
    w.WriteFlagLine(f.CostColumnOn, " Cost column in layout printing/exporting" + AutoEnding);
    w.WriteIntLine(ini.MaxStackingBins, " Max.Stacking Bins" + AutoEnding);
    w.WriteIntLine(ini.IgnorePieceQty, " Ignore Piece Qty" + AutoEnding);
    w.WriteIntLine(ini.LabelLeftMarginInc, " Correction (Inc) to label left margine (0; -1..9" + HelpEnding);
    w.WriteIntLine(ini.LabelTopMarginInc, " Correction (Inc) to label top margine (0; -2..9" + HelpEnding);
    w.WriteIntLine(ini.LabelFontSizeDec, " Correction (Dec) to label font size (0; -1..9" + HelpEnding);
    w.WriteIntLine(ini.LayoutImageFormat, " Layout Image Format" + AutoEnding);
    w.WriteIntLine(ini.AutoRunClose, " Auto Run/Close (0..? - Custom switch)");
    w.WriteTextLine(ini.ExportFileName);
    w.WriteTextLine(ini.ImportFileName);
    w.WriteFlagLine(ini.KeepLayNoOnSeq, " Do not reset LayNo by SeqNo = 1,2,3 (0; 0/1" + HelpEnding);
    for (int i = 0; i < IniReservedLineCount; ++i)
        w.WriteIntLine(0, " Reserved");
    return w.Text();
}

int ReadOptSettings(std::string_view text, bool withTask, const NumberFormat& nf, OptimizerSettings& opt,
                    OptTaskPart& task)
{
    SettingsLineReader r(text);
    std::string line;
    const bool titleRead = r.ReadTextLine(line);
    if (withTask) {
        task.TitleFound = titleRead && RemoveMarker(line, TaskTitleMarker);
        task.Title = task.TitleFound ? " " + line : std::string();
    }
    const bool commentRead = r.ReadTextLine(line);
    if (withTask) {
        task.CommentFound = commentRead && RemoveMarker(line, TaskCommentMarker);
        task.Comment = task.CommentFound ? " " + line : std::string();
    }

    opt.CostCheck = r.ReadFlagLine();
    opt.LastCheck = r.ReadFlagLine();
    opt.LthMinTrack = r.ReadIntLine(-5, 5);
    opt.LayMinTrack = r.ReadIntLine(0, 3);
    opt.PowerTrack = r.ReadIntLine(0, 10);
    opt.TypeUpDn = r.ReadIntLine(0, 10);
    opt.KindUpDn = r.ReadIntLine(0, 100);
    opt.ReusEdit = r.ReadLengthLine(nf);
    opt.BBEdit = r.ReadLengthLine(nf);
    opt.BWEdit = r.ReadLengthLine(nf);
    opt.GripCheck = r.ReadFlagLine();
    opt.PieceUpDn = r.ReadIntLine(0, 100);
    opt.BundleUpDn = r.ReadIntLine(0, 50);
    opt.ReusabUpDn = r.ReadIntLine(0, 98);
    opt.RangeMode = r.ReadFlagLine();
    for (int i = 0; i < OptReservedLineCount; ++i)
        r.ReadIntLine(0, 0);

    if (withTask) {
        task.StockLists.clear();
        task.SampleLists.clear();
        while (r.SettingsErrorCount == 0 && r.ReadTextLine(line)) {
            if (EndsWithFirst(line, ".stc"))
                task.StockLists.push_back(StoredFileName(line));
            else if (EndsWithFirst(line, ".spl"))
                task.SampleLists.push_back(StoredFileName(line));
        }
    }
    return r.SettingsErrorCount;
}

std::string OptSettingsText(const OptimizerSettings& opt, const OptTaskPart* task)
{
    SettingsLineWriter w;
    w.WriteTextLine(std::string(TaskTitleMarker) + (task ? TrimBlanks(task->Title) : std::string()));
    w.WriteTextLine(std::string(TaskCommentMarker) + (task ? TrimBlanks(task->Comment) : std::string()));
    w.WriteFlagLine(opt.CostCheck, "Cost Optimization Mode (0/1)");
    w.WriteFlagLine(opt.LastCheck, "Ignore Last Stock (0/1)");
    w.WriteIntLine(opt.LthMinTrack, "Prefer Shorter/Longer Stocks Factor (-5..5)");
    w.WriteIntLine(opt.LayMinTrack, "Reduce Layout Number Factor (0..3)");
    w.WriteIntLine(opt.PowerTrack, "Optimizer Intensity (0..10)");
    w.WriteIntLine(opt.TypeUpDn, "Max.Differ.Stocks (0..10)");
    w.WriteIntLine(opt.KindUpDn, "Max.Differ.Pieces (0..100)");
    w.WriteLengthLine(opt.ReusEdit, "Min.Reusable Length (0..999999.99 for 2 dec)");
    w.WriteLengthLine(opt.BBEdit, "Saw blade thickness (0..999999.99 for 2 dec)");
    w.WriteLengthLine(opt.BWEdit, "Gripping / End-zone (0..999999.99 for 2 dec)");
    w.WriteFlagLine(opt.GripCheck, "Non-usable End-zone (0/1)");
    w.WriteIntLine(opt.PieceUpDn, "Max.Pieces in Layout (0..100)");
    w.WriteIntLine(opt.BundleUpDn, "Stock/Cut Bundle (0..50)");
    w.WriteIntLine(opt.ReusabUpDn, "Offcut reusability % (0..98)");
    w.WriteFlagLine(opt.RangeMode, "Stock Range Mode (0/1)");
    for (int i = 0; i < OptReservedLineCount; ++i)
        w.WriteIntLine(0, "Reserved");
    if (task) {
        for (const auto& name : task->StockLists)
            w.WriteTextLine(name);
        for (const auto& name : task->SampleLists)
            w.WriteTextLine(name);
    }
    return w.Text();
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad())
        return false;
    bytes = buffer.str();
    return true;
}

void ApplySettings(Settings& settings, NumberFormat& nf)
{
    NumberFormatFromSettings(nf, settings.Ini.Format);
    settings.Import = ApplyImportFormat(settings.Ini.Format);
}
