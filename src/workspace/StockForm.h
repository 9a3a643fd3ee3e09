#pragma once

#include "toolkit/FileLock.h"
#include "workspace/OutputSeams.h"
#include "workspace/core/StockLists.h"

#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>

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
    };
    ListPage Stock, Sampl;
    int OffcutReturnCount = 0;

    QTabWidget* Pages = nullptr;
    QPushButton* EditBut = nullptr;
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
    void SubtrButClick();
    void SubtrPlanButClick();
    void ReturnButClick();

    // After a format change: rows that became equal are merged; every cell is checked again.
    void MergeList(ListPage& page);
    void RevalidateLists();
    // A format Apply: the size columns of both lists or the stock list's cost column rewritten by
    // convert, then equal rows merged.
    void ApplyFormatToLists(bool sizes, const std::function<QString(const QString&)>& convert);
    // A shorter mark length: the sample marks cut between characters, then equal rows merged.
    void CutMarksToLength(std::size_t maxBytes);

    // The list as plain data, and back into the grid.
    StockListData ListData(const ListPage& page) const;
    void ShowListData(ListPage& page, const StockListData& data);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreatePage(ListPage& page, StockListKind kind);
    std::string& FileName(const ListPage& page);
    QString Stamp(const ListPage& page) const;
    bool SaveList(ListPage& page, bool onlyIfChanged, bool askFirst);
    void LoadList(ListPage& page);
    bool OpenList(ListPage& page, bool saveFirst, bool newList);
    void SaveAs(ListPage& page);
    void EditMode(ListPage& page, bool on);
    void ClearList(ListPage& page);
    int ValidCell(ListPage& page, int col, int row, bool messages);
    bool ValidCellsAll(ListPage& page);
    bool AcceptList(ListPage& page);
    bool CheckMatch(const ListPage& page);
    bool SelectCell(ListPage& page, int& col, int& row);
    void FitEditing(ListPage& page);
    void ShowRowCount(ListPage& page);
    ListPage& ActivePage();
    bool placed_ = false;
};
