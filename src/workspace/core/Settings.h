#pragma once

#include <array>
#include <string>

// The values of the settings window and of the settings files, with their defaults.
// Plain data: the settings window shows and edits it, the settings files read and write it.

// Optimizer page: the optimizer settings of the current task.
struct OptimizerSettings {
    bool CostCheck = false;     // cost instead of waste optimization
    bool LastCheck = true;      // ignore the last, half-empty stock item
    int PowerTrack = 5;         // optimizer intensity 0..10
    int LayMinTrack = 1;        // fewer layouts factor 0..3
    int LthMinTrack = 0;        // shorter (-) or longer (+) stocks -5..5
    int TypeUpDn = 0;           // max. different stocks 0..10
    int KindUpDn = 0;           // max. different pieces in a layout 0..100
    int PieceUpDn = 0;          // max. pieces in a layout 0..100
    int BundleUpDn = 0;         // stock / cut bundle 0..50
    std::string ReusEdit = "0"; // min. reusable length, as shown
    int ReusabUpDn = 0;         // offcut reusability % 0..98, step 2
    std::string BBEdit = "0";   // saw blade thickness, as shown
    std::string BWEdit = "0";   // gripping / end zone, as shown
    bool GripCheck = false;     // the end zone is not usable
    bool RangeMode = false;     // stock range mode of the main window

    bool operator==(const OptimizerSettings&) const = default;
};

// The number, mark and import formats of the Format page.
struct FormatSettings {
    int SizeAccuracy = 2;    // decimals 0..6, or -1..-8 for inch fractions 1/2..1/256
    int CostAccuracy = 2;    // decimals 0..3
    int MarkLengthQuads = 2; // mark length limit in units of 4 characters, 1..4
    int ImportSeparatorCode = 3;
    int ImportHeaderLine = 1;
    int PieceColumnOrder = 0;
    int StockColumnOrder = 0;
    bool FeetFormat = true;
    bool FullFractionFormat = true;
    bool CostColumnOn = false;

    bool operator==(const FormatSettings&) const = default;
};

// Program-wide preferences kept in "stvrn.ini". File names are relative to the program folder.
struct IniSettings {
    std::string TaskFileName = "tasks/task0.tsk";
    std::string StockFileName = "material/material0.stc";
    std::string SampleFileName = "samples/samples0.spl";
    std::string ExportFileName = "export/tempo.lay";
    std::string ImportFileName = "import/tempo.imp";
    bool KeepCurrentSettings = false; // "Keep current settings" instead of "Load task specific"
    bool ImageAutoOpen = false;
    int LayoutViewFormat = 0; // 0..13
    int LayoutShowFormat = 0; // 0..3
    FormatSettings Format;
    int IterationMultiplier = 20; // 1..99
    bool ShowPrompts = true;
    bool PlaySounds = true;
    int LayoutsByMark = 0;           // 0/1
    int AutoExportMode = 0;          // 0..20
    int SavedFontSizeCorrection = 0; // -9..9
    int MaxStackingBins = 5;         // 2..33
    int IgnorePieceQty = 0;          // 0..200
    int LabelLeftMarginInc = 0;
    int LabelTopMarginInc = 0;
    int LabelFontSizeDec = 0;
    int LayoutImageFormat = 0; // 0..2
    int AutoRunClose = 0;
    bool KeepLayNoOnSeq = false;

    bool operator==(const IniSettings&) const = default;
};

// Import format derived from the format settings.
struct ImportFormat {
    std::string ImportSeparators = " \t"; // the two separator characters
    int ImportCsvMode = 0;
    std::array<int, 3> PieceImportColumns{1, 2, 3}; // 1-based positions of size, quantity, mark
    std::array<int, 3> StockImportColumns{1, 2, 3}; // 1-based positions of size, quantity, cost

    bool operator==(const ImportFormat&) const = default;
};

struct NumberFormat;

struct Settings {
    IniSettings Ini;
    OptimizerSettings Opt;
    ImportFormat Import;
};

void DefaultOptSet(OptimizerSettings& opt);
void DefaultFormatSet(FormatSettings& format);
// Every "stvrn.ini" value, the format group included.
void DefaultIniSet(IniSettings& ini);

// Separators and column positions of the list import, from the format settings.
ImportFormat ApplyImportFormat(const FormatSettings& format);

// Puts the stored number format into the number-format state (scales and shown marks follow).
void NumberFormatFromSettings(NumberFormat& nf, const FormatSettings& format);
