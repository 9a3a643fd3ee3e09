#pragma once

#include <string>

class QWidget;
struct RunData;
enum class AutoExport;

// What the main window asks of the windows that live above it (the output layer) or beside it
// (the stock page). The program's start hands in each one; a part left null is skipped.

// The layout view.
class LayoutOutput {
public:
    virtual ~LayoutOutput() = default;
    // The view's window, shown and closed by the main window.
    virtual QWidget* LayoutWindow() = 0;
    // Redraws the layouts from the given one (0: the view's own first layout).
    virtual void RedrawLayoutView(int firstLayout) = 0;
    // Back to the automatic bar width; false when the automatic width is off.
    virtual bool ResetCntPix() = 0;
};

// The sequencing window.
class SequenceOutput {
public:
    virtual ~SequenceOutput() = default;
    virtual QWidget* SequenceWindow() = 0;
    // A result was shown (true) or cleared (false).
    virtual void ResultShown(bool shown) = 0;
    // The Sequence button was pressed.
    virtual void SequenceCalled() = 0;
};

// The result exports of the "Data" menu, the automatic export after a run and the printing of
// the task menu.
class ExportOutput {
public:
    virtual ~ExportOutput() = default;
    // One step of the automatic export after a run: no dialog, into the export folder.
    virtual void RunExport(AutoExport step) = 0;
    // The same export chosen in the menu, with its save dialog.
    virtual void MenuExport(AutoExport step) = 0;
    // The saw machine files (always with the save dialog).
    virtual void ExportElumatec() = 0;
    virtual void ExportTigerStop() = 0;
    // Form 0 compact, 1 normal.
    virtual void PrintTaskReport(int form) = 0;
    // Label sheet 1..4.
    virtual void PrintLabels(int sheet) = 0;
    virtual void PrinterSetup() = 0;
};

// The task-and-solution workbook, written from what the windows show.
class WorkbookOutput {
public:
    virtual ~WorkbookOutput() = default;
    // Writes ".htm" pages (html) or a ".xls" file under the stored name fileName; the solution
    // goes in with withSolution. False when the save failed (an existing file is left as it was).
    virtual bool WriteResultWorkbook(bool withSolution, bool html, const std::string& fileName) = 0;
};

// The stock page's lists, loaded by "Open with Matches".
class StockListLoader {
public:
    virtual ~StockListLoader() = default;
    virtual void LoadStock(const std::string& name) = 0;
    virtual void LoadSample(const std::string& name) = 0;
    // Lets go of the file of the list shown, so that it can be tested and opened again; HoldList
    // takes it again when no other list was opened.
    virtual void ReleaseList(bool sample) = 0;
    virtual void HoldList(bool sample) = 0;
};

// The developer's benchmark series.
class BenchmarkRunner {
public:
    virtual ~BenchmarkRunner() = default;
    virtual void RunBenchmark() = 0;
};

// Stands in for the engine call (tests hand in a known result).
class SolverStandIn {
public:
    virtual ~SolverStandIn() = default;
    virtual void Solve(RunData& d) = 0;
};

// The parts wired by the program's start.
struct OutputSeams {
    LayoutOutput* layout = nullptr;
    SequenceOutput* sequence = nullptr;
    ExportOutput* exports = nullptr;
    WorkbookOutput* workbook = nullptr;
    StockListLoader* stockLists = nullptr;
    BenchmarkRunner* benchmark = nullptr;
};
