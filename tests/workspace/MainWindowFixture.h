#pragma once

#include "ProgramHome.h"
#include "engine/ExchangeBlock.h"
#include "toolkit/Dialogs.h"
#include "toolkit/StringGrid.h"
#include "workspace/Program.h"
#include "workspace/TasksForm.h"

#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Frames a result array as the engine does: its count in element 0, the check value after the last.
template <typename A> void FrameResult(A& array, int count)
{
    array[0] = static_cast<typename A::value_type>(count);
    array[std::size_t(count) + 1] = static_cast<typename A::value_type>(engine::ResultCheckValue);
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

// A shown main window in a fresh program folder with scripted dialogs, and table fillers.
class MainWindow : public ::testing::Test {
protected:
    using Rows = std::vector<std::vector<std::string>>;

    void SetUp() override
    {
        toolkit::ClearUnexpectedDialogs();
        form = program.Create<TTasksForm>(program);
        program.StartupComplete = true;
        form->CreateResultsArea();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    void TearDown() override { EXPECT_TRUE(toolkit::UnexpectedDialogs().empty()); }

    static void Fill(StringGrid* grid, int& count, const Rows& rows)
    {
        count = int(rows.size());
        grid->setRows(std::max(6, count + 3));
        for (int r = 0; r < count; ++r)
            for (int c = 0; c < int(rows[r].size()); ++c)
                grid->setCellText(c, r + 1, rows[r][c]);
    }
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
    TProgram program;
    toolkit::ScriptedDialogs dialogs;
    TTasksForm* form = nullptr;
};
