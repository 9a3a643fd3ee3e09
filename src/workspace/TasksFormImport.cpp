// List import, the import menu, the start-up imports and the clipboard exchange of the tables.
#include "workspace/TasksForm.h"

#include "toolkit/Clipboard.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Help.h"
#include "toolkit/StringGrid.h"
#include "workspace/GridRows.h"
#include "workspace/Messages.h"
#include "workspace/Program.h"
#include "workspace/SettingsStartup.h"
#include "workspace/UseHtmlHelp.h"
#include "workspace/core/ListImport.h"
#include "workspace/core/RunData.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

using toolkit::mbOK;
using toolkit::mbOKCancel;
using toolkit::mrOk;

namespace {

// Columns of the pieces and stock tables: size, quantity, Left or Use, mark or cost.
constexpr int SizeColumn = 0, QuantityColumn = 1, OtherColumn = 2, ThirdColumn = 3;

// Shared by ImportListFile and AutostartStocks, so a refused stock import reads the same whether
// it came from a menu, a paste or the start-up file.
const char* const RangeImportRefused = "Stock import is not allowed\rin Stock Range Mode";

// Searches the layout tree depth first and returns the box layout that holds the widget directly.
// A widget placed in some other kind of layout gives null, because the caller needs a box position
// to insert beside.
QBoxLayout* RowHolding(QLayout* layout, QWidget* widget)
{
    // Items that are widgets or spacers return null from layout(), so the recursion below relies
    // on this check.
    if (!layout)
        return nullptr;
    // indexOf gives -1 for a widget that is not a direct item of this box, and 0 is a valid first
    // position.
    if (auto* box = qobject_cast<QBoxLayout*>(layout); box && box->indexOf(widget) >= 0)
        return box;
    for (int i = 0; i < layout->count(); ++i)
        if (QBoxLayout* row = RowHolding(layout->itemAt(i)->layout(), widget))
            return row;
    return nullptr;
}

// True once per run for a start-up file that exists; the flag clears before the file is looked for.
bool AutostartDue(bool& pending, const std::string& name)
{
    if (!pending)
        return false;
    pending = false;
    return QFile::exists(QString::fromStdString(ProgramPath(name)));
}

// Reads grid rows 1 to count, leaving out row 0. Each ListRow is filled as size, quantity, third,
// other, so column 3 is read before column 2. A count of 0 gives an empty list.
std::vector<ListRow> TableRows(const StringGrid& grid, int count)
{
    std::vector<ListRow> rows;
    for (int r = 1; r <= count; ++r)
        rows.push_back({grid.cellText(SizeColumn, r), grid.cellText(QuantityColumn, r),
                        grid.cellText(ThirdColumn, r), grid.cellText(OtherColumn, r)});
    return rows;
}

} // namespace

void TTasksForm::CreateImportControls()
{
    // A second call must do nothing, or the form would get another button and menu, and
    // CopyClpForm would be connected twice.
    if (ImportBut)
        return;
    // The form is the parent from the start, so the button exists and is owned even when no row is
    // found for it below.
    ImportBut = new QPushButton("&Data", this);
    ImportBut->setObjectName("ImportBut");
    ImportBut->setToolTip("Import lists and settings");
    // Beside "&Stock", in whichever row of the window holds it.
    if (StockBut && StockBut->parentWidget())
        if (QBoxLayout* row = RowHolding(StockBut->parentWidget()->layout(), StockBut))
            row->insertWidget(row->indexOf(StockBut) + 1, ImportBut);

    ImportPopup = new QMenu(this);
    toolkit::SetHelpContext(ImportPopup, DataMenuHelp);
    ImportPopup->setObjectName("ImportPopup");
    // Builds one submenu with a Replace and an Append action and hands both back through the
    // references. Object names are derived from the submenu's own: "ImpPiece" gives "ImpPieceRepl"
    // and "ImpPieceAppd".
    auto twoWays = [this](const char* caption, const char* name, QAction*& replace, QAction*& append) {
        QMenu* menu = ImportPopup->addMenu(caption);
        menu->setObjectName(name);
        replace = menu->addAction("&Replace");
        replace->setObjectName(QString(name) + "Repl");
        append = menu->addAction("&Append");
        append->setObjectName(QString(name) + "Appd");
        return menu;
    };
    QAction *pieceRepl, *pieceAppd, *stockRepl, *stockAppd;
    twoWays("Import &Piece List", "ImpPiece", pieceRepl, pieceAppd);
    // The submenu's own action is kept, because disabling it greys out Replace and Append
    // together.
    ImpStock = twoWays("Import &Stock List", "ImpStock", stockRepl, stockAppd)->menuAction();
    ImpSettings = ImportPopup->addAction("Import &Opt.Settings");
    ImpSettings->setObjectName("ImpSettings");
    connect(pieceRepl, &QAction::triggered, this, [this] { ImpBoxes(true); });
    connect(pieceAppd, &QAction::triggered, this, [this] { ImpBoxes(false); });
    connect(stockRepl, &QAction::triggered, this, [this] { ImpConts(true); });
    connect(stockAppd, &QAction::triggered, this, [this] { ImpConts(false); });
    connect(ImpSettings, &QAction::triggered, this, &TTasksForm::ImpSettingsClick);
    CreateExportMenus();
    // Availability is worked out each time the menu opens, so code that changes the mode or the
    // results need not touch the menu. Layout exports need only a present result, while labels
    // also need one that is not stale.
    connect(ImportPopup, &QMenu::aboutToShow, this, [this] {
        ImpStock->setEnabled(!RangeModeOn());
        ExportLaysMenu->menuAction()->setEnabled(ResultPresent);
        FileLabels->setEnabled(ResultPresent && !ResultStale);
    });
    connect(ImportBut, &QPushButton::clicked, this, &TTasksForm::ImportButClick);
    CreateWorkbookExportItems();
    if (CopyClpForm)
        connect(CopyClpForm, &QAction::triggered, this,
                [this] { CopyLayoutsTable(false, Program.Settings.Ini.Format.CostColumnOn); });
}

// Appends the export entries below the import ones, so it has to run after those have been added.
// It also sets ExportLaysMenu and FileLabels, which the aboutToShow handler uses.
void TTasksForm::CreateExportMenus()
{
    // Exports belong to the output layer, reached through its seam.
    auto entry = [this](QMenu* menu, const char* caption, const char* name, auto action) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        // Outputs.exports is looked up at the click, not when the menu is built. The output layer
        // may therefore be attached later, and without it the entry does nothing.
        connect(a, &QAction::triggered, this, [this, action] {
            if (Outputs.exports)
                action(*Outputs.exports);
        });
        return a;
    };
    // Wraps an export kind as an action for entry. The kind is captured by value because the
    // parameter is gone by the time the entry is clicked.
    auto step = [](AutoExport s) { return [s](ExportOutput& e) { e.MenuExport(s); }; };
    ImportPopup->addSeparator();
    ExportTaskMenu = ImportPopup->addMenu("Export &Task / Solution");
    ExportTaskMenu->setObjectName("ExportTaskMenu");
    entry(ExportTaskMenu, "&Compact text (.sol file)", "FileSolutComp", step(AutoExport::CompactReport));
    entry(ExportTaskMenu, "&Normal text (.sol file)", "FileSolutNorm", step(AutoExport::NormalReport));
    ExportLaysMenu = ImportPopup->addMenu("Export &Layouts");
    ExportLaysMenu->setObjectName("FileLays");
    entry(ExportLaysMenu, "In &Line - to .lay file", "FileLaysComp", step(AutoExport::LaysLine));
    entry(ExportLaysMenu, "In &Column - to .lay file", "FileLaysNorm", step(AutoExport::LaysColumn));
    entry(ExportLaysMenu, "In Li&ne - to .csv file", "FileLaysCompCSV", step(AutoExport::LaysLineCsv));
    entry(ExportLaysMenu, "ln Colu&mn - to .csv file", "FileLaysNormCSV", step(AutoExport::LaysColumnCsv));
    QMenu* saws = ExportLaysMenu->addMenu("&Industrial templates");
    saws->setObjectName("FileSaws");
    entry(saws, "&Elumatec\u00AE [mm/1000]", "FileElumatec", [](ExportOutput& e) { e.ExportElumatec(); });
    entry(saws, "&TigerStop\u00AE [decimals]", "FileTiger", [](ExportOutput& e) { e.ExportTigerStop(); });
    FileLabels = entry(ImportPopup, "Export La&bels (.lab file)", "FileLabels", step(AutoExport::Labels));
}

void TTasksForm::ImportButClick()
{
    // Opens the menu one pixel below the button and 140 pixels right of its left edge. popup()
    // returns at once, and the choice arrives later through the connected actions.
    ImportPopup->popup(ImportBut->mapToGlobal(QPoint(140, ImportBut->height() + 1)));
}

bool TTasksForm::ImportBoxes(const std::string& fileName, bool replace)
{
    return ImportListFile(true, fileName, replace);
}

bool TTasksForm::ImportConts(const std::string& fileName, bool replace)
{
    return ImportListFile(false, fileName, replace);
}

// Common path of menu imports, start-up imports and pastes: read the file, let ImportList build
// the complete new table, write it to the grid, report problems, then revalidate and recolour.
// noRows, if given, lets a caller tell an empty list from other failures, since both return false.
bool TTasksForm::ImportListFile(bool pieces, const std::string& fileName, bool replace, bool* noRows)
{
    if (noRows)
        *noRows = false;
    const ListKind kind = pieces ? ListKind::Pieces : ListKind::Stock;
    if (!pieces && RangeModeOn()) {
        ShowMessageDialog(RangeImportRefused, DialogKind::Warning, mbOK);
        return false;
    }
    StringGrid& grid = pieces ? *BoxGrid : *CntGrid;
    // A reference, so the assignment further down updates the form's own row count.
    int& count = pieces ? PieceRowCount : StockRowCount;
    // A file that cannot be opened is read as one whose first line cannot be read.
    QFile file(QString::fromStdString(ProgramPath(fileName)));
    const bool opened = file.open(QIODevice::ReadOnly);
    // Another list: the layout view fits its bar width anew.
    if (opened && Outputs.layout)
        Outputs.layout->ResetCntPix();
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    // readAll does not report a failure itself, so the error state is checked afterwards, while
    // the file is still open.
    const bool readFailed = !opened || file.error() != QFileDevice::NoError;
    file.close();

    // For an append the present rows are passed in and come back as part of result.rows; for a
    // replace the start is an empty list. Either way result.rows is the whole table, not just the
    // new lines.
    ListImportResult result =
        ImportList(DecodeListText(bytes.toStdString()), kind, ListFormatOf(Program.Settings.Ini.Format, kind),
                   Program.Number, replace ? std::vector<ListRow>() : TableRows(grid, count));
    if (readFailed && !result.stopped()) {
        result.codes = {ImportFormatError};
        result.dataLine = result.added + 1;
    }
    // A list without rows changes nothing, and says so.
    if (result.noRows()) {
        if (noRows)
            *noRows = true;
        ShowMessageDialog(QString::fromStdString(EmptyListImportMessage(kind)), DialogKind::Warning, mbOK);
        return false;
    }

    // A list refused at its first line leaves the table as it was.
    if (result.added > 0 || result.merged || !result.stopped()) {
        // Works with the old count, so it must come before count is reassigned.
        ClearGridRows(grid, ThirdColumn, 1, std::max(count, 1), count);
        count = int(result.rows.size());
        // Room for row 0, the data and two spare rows: 10 data rows give 13 grid rows, with rows
        // 11 and 12 left free. Short lists still get MinGridRows.
        grid.setRows(std::max(MinGridRows, count + 3));
        for (int r = 1; r <= count; ++r) {
            const ListRow& row = result.rows[size_t(r - 1)];
            grid.setCellText(SizeColumn, r, row.size);
            grid.setCellText(QuantityColumn, r, row.quantity);
            grid.setCellText(ThirdColumn, r, row.third);
            grid.setCellText(OtherColumn, r, row.other);
        }
    }
    grid.setFocus();
    // Each code gets its own message, shown at the first row after the data now in the table.
    for (ListImportCode code : result.codes)
        ReportImportLine(grid, count + 1,
                         QString::fromStdString(ListImportReport(result, code, kind, Program.Number)));
    if (pieces)
        BoxValidGrid();
    else
        CntValidGrid(false);
    ColorResults();
    // False does not mean an untouched table: rows read before the stop have already been written.
    return !result.stopped();
}

// Moves to the row in question and tints the grid while the message is open. The old background is
// restored once the dialog has been answered.
void TTasksForm::ReportImportLine(StringGrid& grid, int row, const QString& text)
{
    // The row is clamped to the last one in the grid: row 20 in a grid of 13 rows becomes row 12.
    grid.moveTo(0, std::min(row, grid.rows() - 1));
    const QColor background = grid.backgroundColor();
    grid.setBackground(InvalidCellColor);
    ShowMessageDialog(text, DialogKind::Error, mbOK);
    grid.setBackground(background);
}

QString TTasksForm::FilterPieceBySep() const
{
    return ImportSeparatorsAreCommas() ? "STVN import piece files (*.csv)|*.csv|All files (*.*)|*.*"
                                       : "STVN import piece files (*.imp)|*.imp|All files (*.*)|*.*";
}

QString TTasksForm::FilterStockBySep() const
{
    return ImportSeparatorsAreCommas() ? "STVN import stock files (*.csv)|*.csv|All files (*.*)|*.*"
                                       : "STVN import stock files (*.ims)|*.ims|All files (*.*)|*.*";
}

bool TTasksForm::ImportSeparatorsAreCommas() const
{
    return ApplyImportFormat(Program.Settings.Ini.Format).ImportSeparators == ",,";
}

// Returns false on cancel, with nothing changed. On success the chosen name is left in
// Settings.Ini.ImportFileName, where the callers pick it up.
bool TTasksForm::ChooseImportFile(const QString& title, const QString& filter, const QString& defaultExt)
{
    toolkit::TFileDialog dialog;
    dialog.Title = title;
    dialog.Filter = filter;
    dialog.DefaultExt = defaultExt;
    // Starts in the folder of the last imported file. Piece lists, stock lists and settings share
    // this one name, so they share the folder too.
    dialog.InitialDir =
        QFileInfo(QString::fromStdString(ProgramPath(Program.Settings.Ini.ImportFileName))).absolutePath();
    dialog.FileName.clear();
    if (!dialog.ExecuteOpen())
        return false;
    if (QWidget* view = LayoutViewWindow(); view && view->isVisible())
        view->close();
    Program.Settings.Ini.ImportFileName = RelativeFileName(dialog.FileName, QString()).toStdString();
    return true;
}

void TTasksForm::ImpBoxes(bool replace)
{
    // Code 3 gives "imp" and code 4 gives "csv". The filter is picked separately, from the
    // separators that ApplyImportFormat yields, so a change to the codes concerns both places.
    const QString ext = Program.Settings.Ini.Format.ImportSeparatorCode < 4 ? "imp" : "csv";
    if (ChooseImportFile("Choose file to import \"Pieces to Cut Out\" list", FilterPieceBySep(), ext))
        ImportBoxes(Program.Settings.Ini.ImportFileName, replace);
}

void TTasksForm::ImpConts(bool replace)
{
    const QString ext = Program.Settings.Ini.Format.ImportSeparatorCode < 4 ? "ims" : "csv";
    if (ChooseImportFile("Choose file to import \"Stock Material to Use\" list", FilterStockBySep(), ext))
        ImportConts(Program.Settings.Ini.ImportFileName, replace);
}

void TTasksForm::ImpSettingsClick()
{
    if (!ChooseImportFile("Choose file to import Optimizer Settings",
                          "STVN optimizer settings files  *.imo|*.imo", "imo"))
        return;
    // Only needed as an argument; whatever it holds after the call is dropped.
    OptTaskPart task;
    LoadOptSet(Program, Program.Settings.Ini.ImportFileName, false, task, true);
    ColorResults();
}

void TTasksForm::AutostartStocks()
{
    const std::string name = "import/autostart.ims";
    if (!AutostartDue(AutoImportStock, name))
        return;
    // Tested here as well as in ImportListFile, because a refusal there leaves noRows false and
    // the results would then be cleared. The start-up flag is already spent by now, so the import
    // is not tried again in this run.
    if (RangeModeOn()) {
        ShowMessageDialog(RangeImportRefused, DialogKind::Warning, mbOK);
        return;
    }
    bool noRows = false;
    ImportListFile(false, name, true, &noRows);
    // Only an empty list keeps the results. An import that stopped part way clears them too, since
    // the table may have changed.
    if (!noRows)
        ClearResults(false);
}

void TTasksForm::AutostartPieces()
{
    const std::string name = "import/autostart.imp";
    if (!AutostartDue(AutoImportPieces, name))
        return;
    bool noRows = false;
    ImportListFile(true, name, true, &noRows);
    if (!noRows)
        ClearResults(false);
}

// Saves the clipboard text to a file so that a paste goes through the same reader as a file
// import. Returns true only when the user agreed and the whole text was written.
bool TTasksForm::ClipboardToPasteLog(const QString& question, const std::string& logName)
{
    const QString text = toolkit::ClipboardText();
    // Trimming serves only this test; the text is saved with its white space, so tabs and line
    // ends survive.
    if (text.trimmed().isEmpty()) {
        ShowMessageDialog("There is no text data on the Clipboard", DialogKind::Information, mbOK);
        return false;
    }
    if (ShowMessageDialog(question, DialogKind::Confirmation, mbOKCancel) != mrOk)
        return false;
    QFile file(QString::fromStdString(ProgramPath(logName)));
    const QByteArray bytes = text.toUtf8();
    // The flush pushes buffered bytes out now, so a write that fails late is caught here and a
    // partial list is not imported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        ShowMessageDialog("Error proccessing Clipboard paste", DialogKind::Warning, mbOK);
        return false;
    }
    file.close();
    return true;
}

// The question comes before any file is written, so Cancel leaves both the table and the previous
// log as they were. Pieces and stock have separate logs, each holding just the latest paste.
void TTasksForm::PasteList(bool pieces, bool replace)
{
    const QString question =
        replace ? "Are you sure to replace current table data\rby the current Clipboard contents ?"
                : "Are you sure to append current Clipboard\rcontents to the current table data ?";
    const std::string log = pieces ? "import/PastePiecesLog.imp" : "import/PasteStocksLog.ims";
    if (ClipboardToPasteLog(question, log))
        ImportListFile(pieces, log, replace);
}

void TTasksForm::PasteBoxes(bool replace)
{
    PasteList(true, replace);
}

void TTasksForm::PasteConts(bool replace)
{
    PasteList(false, replace);
}

void TTasksForm::CopyTable(bool pieces, bool comma)
{
    const StringGrid& grid = pieces ? *BoxGrid : *CntGrid;
    const int count = pieces ? PieceRowCount : StockRowCount;
    if (count < 1)
        return;
    const QString question = pieces ? "Copy \"Pieces to Cut Out\" table to the clipboard ?"
                                    : "Copy \"Stock Material to Use\" table to the clipboard ?";
    if (ShowMessageDialog(question, DialogKind::Confirmation, mbOKCancel) != mrOk)
        return;
    // Takes the texts from the grid as they stand. Fields are parted by a comma or a tab, and a
    // header line is requested when ImportHeaderLine is 1.
    const std::string text =
        ListRowsText(TableRows(grid, count), pieces ? ListKind::Pieces : ListKind::Stock, comma ? ',' : '\t',
                     Program.Settings.Ini.Format.ImportHeaderLine == 1);
    toolkit::SetClipboardText(QString::fromStdString(text));
}

void TTasksForm::CopyPiecesTable(bool comma)
{
    CopyTable(true, comma);
}

void TTasksForm::CopyStockTable(bool comma)
{
    CopyTable(false, comma);
}

void TTasksForm::CopyLayoutsTable(bool comma, bool withCost)
{
    if (LayoutRowCount < 1 || !ResultGrid)
        return;
    if (ShowMessageDialog("Copy \"Cutting Layouts\" table to the clipboard ?", DialogKind::Confirmation,
                          mbOKCancel) != mrOk)
        return;
    // The texts as shown.
    std::vector<std::array<std::string, 6>> rows(static_cast<size_t>(LayoutRowCount));
    // Grid rows count from 1 and the vector from 0, so grid row 1 goes to rows[0]. All six columns
    // are collected whatever withCost says; the flag is passed on to LayoutRowsText.
    for (int r = 1; r <= LayoutRowCount; ++r)
        for (int c = 0; c < 6; ++c)
            rows[size_t(r - 1)][size_t(c)] = ResultGrid->cellText(c, r);
    toolkit::SetClipboardText(QString::fromStdString(LayoutRowsText(rows, comma ? ',' : '\t', withCost)));
}
