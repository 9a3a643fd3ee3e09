#pragma once

#include "toolkit/FileLock.h"
#include "workspace/OutputSeams.h"
#include "workspace/core/ListImport.h"
#include "workspace/core/StockLists.h"

#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class StringGrid;
class TProgram;

// The stock page: the stock material inventory and the piece samples list (modeless). The two
// lists are twins; every operation exists once per list.
class TStockForm : public QWidget, public StockListLoader {
    Q_OBJECT
public:
    explicit TStockForm(TProgram& program, QWidget* parent = nullptr);
    ~TStockForm() override;

    TProgram& Program;

    // One of the twin lists with its file.
    struct ListPage {
        StockListKind Kind = StockListKind::Stock;
        StringGrid* Grid = nullptr;
        QLineEdit* FileEdit = nullptr;
        QLineEdit* CommEdit = nullptr;
        QPushButton* FileBut = nullptr;
        QMenu* FileMenu = nullptr;
        QLabel* CountLabel = nullptr;
        toolkit::LockedFile File;
        QString SavedStamp;
        bool EditOn = false;
        int RowCount = 0;
        int WriteOffCount = 0;
        QString CellBackup;    // the text of the cell last selected, for Esc
        QString CommentBackup; // the comment when its edit was entered, for Esc
    };
    ListPage Stock, Sampl;
    int OffcutReturnCount = 0;

    QTabWidget* Pages = nullptr;
    QPushButton* EditBut = nullptr;
    QPushButton* StkCopBut = nullptr;
    QPushButton* StkResBut = nullptr;
    QPushButton* UpdatePlanBut = nullptr;
    QPushButton* SubtrBut = nullptr;
    QPushButton* SubtrPlanBut = nullptr;
    QPushButton* ReturnBut = nullptr;
    QPushButton* CloseBut = nullptr;

    // Save the list; false when cancelled or when the file could not be written.
    virtual bool SaveStock(bool onlyIfChanged, bool askFirst);
    virtual bool SaveSampl(bool onlyIfChanged, bool askFirst);
    // Load the file named by the list's file name (a missing file starts a new list).
    void LoadStock();
    void LoadSampl();
    // The main window's matching lists load through these (the name is already the list's own).
    void LoadStock(const std::string& name) override;
    void LoadSample(const std::string& name) override;
    void ReleaseList(bool sample) override;
    void HoldList(bool sample) override;
    // Another list, chosen or new; true when one was opened or made.
    bool OpenStock(bool saveFirst, bool newList);
    bool OpenSampl(bool saveFirst, bool newList);
    void StockSaveAsClick();
    void SamplSaveAsClick();
    QString StockStamp() const;
    QString SamplStamp() const;
    void StockEditMode(bool on);
    void SamplEditMode(bool on);

    // Updating from the current solution.
    // The write-off and return buttons follow the main window's result: enabled only while it is
    // current, out of range mode, and with something to write off.
    void ResultButtons();
    // A cleared or replaced result: the buttons off and the repeat counts back to 0.
    void ResultCleared();
    void SubtrButClick();
    void SubtrPlanButClick();
    void ReturnButClick();

    // Transfers to the task and resets of the list on the active tab (or the named one).
    void StkCopButClick();
    void StkResButClick();
    void UpdatePlanButClick();
    void ZeroAvail();
    void ZeroPlan();
    void StockClear();
    void SamplClear();
    // Drops empty rows, merges equal ones, checks and completes; false (with a message) when wrong.
    bool StockCheckGrid();
    bool SamplCheckGrid();
    // Checks every cell, merging equal rows first when asked; false (with a message) when wrong.
    bool StockValidGrid(bool merge);
    bool SamplValidGrid(bool merge);

    // Text lists into the lists: a file with the given layout, the import dialog, the clipboard.
    // False when a line was refused or nothing was read.
    bool ImportStocks(const std::string& fileName, const ListImportFormat& format, bool replace);
    bool ImportSamples(const std::string& fileName, const ListImportFormat& format, bool replace);
    void ImpStocks(bool replace);
    void ImpSamples(bool replace);
    void PasteStocks(bool replace);
    void PasteSampls(bool replace);
    // Prints the list after the question and the print dialog; false when not printed.
    bool StockPrinting(bool twoColumns);
    bool SamplPrinting(bool twoColumns);

    // The leave-grid check of the list whose grid has the focus; false when its cell was refused.
    bool LeaveGrids();
    // The main window's table pop-up on a list: false when no list grid has the focus.
    bool GridPopupOpen();
    bool GridPopupCommand(QAction* item);
    // Out of range mode only: the transfers to the task.
    void RangeControls();

    // After a format change: rows that became equal are merged; every cell is checked again.
    void MergeList(ListPage& page);
    void RevalidateLists();
    // A format Apply: the size columns of both lists or the stock list's cost column rewritten by
    // convert, then equal rows merged.
    void ApplyFormatToLists(bool sizes, const std::function<QString(const QString&)>& convert);
    // The width of the sample list's mark column.
    void SetMarkColumnWidth(int width);
    // A shorter mark length: the sample marks cut between characters, then equal rows merged.
    void CutMarksToLength(std::size_t maxBytes);

    // The list as plain data, and back into the grid.
    StockListData ListData(const ListPage& page) const;
    void ShowListData(ListPage& page, const StockListData& data);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreatePage(ListPage& page, StockListKind kind);
    std::string& FileName(const ListPage& page);
    QString Stamp(const ListPage& page) const;
    bool SaveList(ListPage& page, bool onlyIfChanged, bool askFirst);
    void LoadList(ListPage& page);
    bool OpenList(ListPage& page, bool saveFirst, bool newList);
    // Holds the file of the list's current name again.
    void HoldFile(ListPage& page);
    void SaveAs(ListPage& page);
    void EditMode(ListPage& page, bool on);
    void ClearList(ListPage& page);
    int ValidCell(ListPage& page, int col, int row, bool messages);
    bool Editable(const ListPage& page) const;
    // allRows false: only the rows whose Copy is at least 1.
    bool ValidCellsAll(ListPage& page, bool allRows = true);
    bool AcceptList(ListPage& page, bool allRows = true);
    bool ValidList(ListPage& page, bool merge);
    bool CheckList(ListPage& page);
    bool LeaveGrid(ListPage& page);
    void SortByHead(ListPage& page, int col);
    void AskClearList(ListPage& page);
    void ResetQuantity(ListPage& page);
    void CopyToTask(ListPage& page);
    void ClearCopy(ListPage& page);
    void CopyToClipboard(ListPage& page, bool comma);
    bool ImportListFile(ListPage& page, const std::string& fileName, const ListImportFormat& format,
                        bool replace);
    void ChooseImport(ListPage& page, bool replace);
    void Paste(ListPage& page, bool replace);
    bool Print(ListPage& page, bool twoColumns);
    void PopupFileMenu(ListPage& page);
    ListPage* FocusedPage();
    std::vector<ListRow> ImportRows(const ListPage& page) const;
    bool CheckMatch(const ListPage& page);
    bool SelectCell(ListPage& page, int& col, int& row);
    void FitEditing(ListPage& page);
    void ShowRowCount(ListPage& page);
    ListPage& ActivePage();
    bool placed_ = false;
    bool leaving_ = false;
};
