#pragma once

#include "ProgramHome.h"
#include "engine/ExchangeBlock.h"
#include "toolkit/Dialogs.h"
#include "toolkit/StringGrid.h"
#include "workspace/Program.h"
#include "workspace/TasksForm.h"
#include "workspace/core/RunData.h"

#include <QEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The engine call replaced by a function that writes a known result.
template <typename F> std::shared_ptr<SolverStandIn> SolveWith(F solve)
{
    struct Solver : SolverStandIn {
        explicit Solver(F f) : f(std::move(f)) {}
        void Solve(RunData& d) override { f(d); }
        F f;
    };
    return std::make_shared<Solver>(std::move(solve));
}

// Plain windows in place of the layout view and the sequencing window; they count the calls.
struct StandInOutputs : LayoutOutput, SequenceOutput {
    QWidget* view = nullptr;
    QWidget* sequence = nullptr;
    int redraws = 0, sequenceCalls = 0;
    QWidget* LayoutWindow() override { return view; }
    void RedrawLayoutView(int) override { ++redraws; }
    bool ResetCntPix() override { return false; }
    QWidget* SequenceWindow() override { return sequence; }
    void ResultShown(bool) override {}
    void SequenceCalled() override { ++sequenceCalls; }
    // Wires the given windows to the main window.
    void Wire(TTasksForm& form)
    {
        form.Outputs.layout = this;
        form.Outputs.sequence = this;
    }
};

// Frames a result array as the engine does: its count in element 0, the check value after the last.
template <typename A> void FrameResult(A& array, int count)
{
    engine::FrameArray(array, count, engine::ResultCheckValue);
}

// Frames the seven result arrays of a group-form answer.
inline void FrameResults(engine::ExchangeBlock& b, int stockItems, int pieceItems)
{
    FrameResult(b.PartItemGroup, pieceItems);
    FrameResult(b.PartItemStock, pieceItems);
    FrameResult(b.StockItemGroup, stockItems);
    FrameResult(b.StockItemLayout, stockItems);
    FrameResult(b.StockItemVariant, stockItems);
    FrameResult(b.StockItemPieces, stockItems);
    FrameResult(b.StockItemWaste, stockItems);
}

// Types the rows into a task table below its heads and sets its row count.
inline void FillTable(StringGrid* grid, int& count, const std::vector<std::vector<std::string>>& rows)
{
    count = int(rows.size());
    grid->setRows(std::max(6, count + 3));
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < int(rows[std::size_t(r)].size()); ++c)
            grid->setCellText(c, r + 1, rows[std::size_t(r)][std::size_t(c)]);
}

// The engine's answer for pieces 400 x2 and 300 x1 on stock 1000 x3: stock 1 cuts 400 + 300,
// stock 2 cuts 400, stock 3 is unused.
inline void SolveSmallTask(RunData& d)
{
    engine::ExchangeBlock& b = d.Block;
    const int16_t partGroup[] = {0, 1, 1, 2}, partStock[] = {0, 1, 2, 1};
    for (int p = 1; p <= 3; ++p) {
        b.PartItemGroup[p] = partGroup[p];
        b.PartItemStock[p] = partStock[p];
    }
    const int16_t layout[] = {0, 1, 2, 0}, pieces[] = {0, 2, 1, 0};
    const int32_t waste[] = {0, 30000, 60000, 0};
    for (int s = 1; s <= 3; ++s) {
        b.StockItemGroup[s] = 1;
        b.StockItemLayout[s] = layout[s];
        b.StockItemVariant[s] = layout[s];
        b.StockItemPieces[s] = pieces[s];
        b.StockItemWaste[s] = waste[s];
    }
    FrameResults(b, 3, 3);
    b.ResUtilization = 55000;
    b.ResStocksUsed = 2;
    b.ResPiecesCut = 3;
    b.ResStockLength = 200000;
    b.ResWaste = 90000;
    b.ResCost = 1000;
    b.ResLayouts = 2;
    b.ResLayRows = 2;
    b.ResCuts = 3;
}

// The background colours a table takes, in order.
class BackgroundLog : public QObject {
public:
    explicit BackgroundLog(StringGrid* grid) : grid_(grid) { grid->installEventFilter(this); }
    std::vector<std::string> colours; // as #rrggbb

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange)
            colours.push_back(grid_->backgroundColor().name().toStdString());
        return false;
    }

private:
    StringGrid* grid_;
};

// A shown main window in a fresh program folder with scripted dialogs, and table fillers.
class MainWindow : public ::testing::Test {
protected:
    using Rows = std::vector<std::vector<std::string>>;

    void SetUp() override
    {
        toolkit::ClearUnexpectedDialogs();
        form = program.Create<TTasksForm>(program);
        outputs.Wire(*form);
        program.StartupComplete = true;
        form->CreateResultsArea();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    void TearDown() override { EXPECT_TRUE(toolkit::UnexpectedDialogs().empty()); }

    static void Fill(StringGrid* grid, int& count, const Rows& rows) { FillTable(grid, count, rows); }
    void Pieces(const Rows& rows)
    {
        Fill(form->BoxGrid, form->PieceRowCount, rows);
        form->BoxTotStamp(false);
    }
    void Stock(const Rows& rows)
    {
        Fill(form->CntGrid, form->StockRowCount, rows);
        form->CntTotStamp(false);
    }

    ProgramHome home;
    StandInOutputs outputs; // outlives the windows
    TProgram program;
    toolkit::ScriptedDialogs dialogs;
    TTasksForm* form = nullptr;
};
