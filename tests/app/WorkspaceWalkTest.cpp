// The whole program as its start builds it, used with mouse clicks and keys: the track, the
// layout view's bar width, the stock page's write-offs, the help and the windows' places.

#include "MainBlock.h"

#include "TestSupport.h"
#include "engine/Engine.h"
#include "output/DrawLayouts.h"
#include "output/SeqNoForm.h"
#include "output/ViewForm.h"
#include "tests/workspace/MainWindowFixture.h"
#include "tests/workspace/ProgramHome.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Help.h"
#include "toolkit/StringGrid.h"
#include "toolkit/WindowPlace.h"
#include "workspace/AboutForm.h"
#include "workspace/DemoStatForm.h"
#include "workspace/MatchForm.h"
#include "workspace/OptForm.h"
#include "workspace/Program.h"
#include "workspace/StockForm.h"
#include "workspace/TasksForm.h"
#include "workspace/TrackForm.h"
#include "workspace/UseHtmlHelp.h"
#include "workspace/core/RunData.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace toolkit;

namespace {

using Rows = std::vector<std::vector<std::string>>;

class Walk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearUnexpectedDialogs();
        for (int i = 0; i < 4; ++i)
            dialogs.setNextAnswer(mrOk);
        ASSERT_TRUE(CreateForms(program));
        form = program.TasksForm;
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        dialogs.clear();
    }
    void TearDown() override { form->CloseDataFiles(); }

    static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    void Fill(StringGrid* grid, int& count, const Rows& rows)
    {
        FillTable(grid, count, rows);
        form->BoxTotStamp(false);
        form->CntTotStamp(false);
        form->ColorResults();
    }
    void Pieces(const Rows& rows) { Fill(form->BoxGrid, form->PieceRowCount, rows); }
    void Stock(const Rows& rows) { Fill(form->CntGrid, form->StockRowCount, rows); }
    // A task whose search passes through several stages, with utilizations of three decimals.
    void StagedTask()
    {
        program.OptForm->PowerTrack->setValue(4);
        program.OptForm->BBEdit->setText("3");
        ASSERT_TRUE(program.OptForm->OptValidEditsAll()); // as leaving the edit does
        Pieces({{"430", "17", "", ""}, {"250", "19", "", ""}, {"610", "13", "", ""}, {"170", "21", "", ""}});
        Stock({{"2400", "-1", "", "7"}, {"1900", "-1", "", "5"}});
    }
    // n pieces of lengths 600, 601, ... each alone on a stock of 1000: n layouts.
    void LayoutsTask(int n)
    {
        Rows pieces;
        for (int i = 0; i < n; ++i)
            pieces.push_back({std::to_string(600 + i), "1", "", ""});
        Pieces(pieces);
        Stock({{"1000", "-1", "", "2"}});
    }
    void Run()
    {
        Click(form->RunBut);
        ASSERT_TRUE(form->ResultPresent) << dialogs.messages().join(" | ").toStdString();
    }
    void ClickTrackRow(int row)
    {
        StringGrid* g = program.TrackForm->BinGrid;
        const QRect r = g->visualRect(g->model()->index(row - 1, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }
    // An entry of the task menu ("..." beside the title), clicked.
    void TaskMenu(const QString& text)
    {
        Click(form->TaskFileBut);
        QMenu* menu = form->TaskPopup;
        ASSERT_TRUE(menu->isVisible());
        for (QAction* a : menu->actions())
            if (a->text() == text) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }
    // "&New task" of the task menu with a typed name.
    void NewTask(const QString& name)
    {
        dialogs.setNextAnswer(mrNo); // do not save the task before
        dialogs.setNextInput(name);
        dialogs.setNextAnswer(mrOk); // "New task created"
        TaskMenu("&New task           Ctrl+N");
        ASSERT_EQ(program.Settings.Ini.TaskFileName, "tasks/" + name.toStdString() + ".tsk");
    }
    QString Question() const
    {
        for (auto it = dialogs.shown().rbegin(); it != dialogs.shown().rend(); ++it)
            if (it->kind == DialogKind::Confirmation)
                return it->text;
        return {};
    }

    ProgramHome home;
    TProgram program;
    ScriptedDialogs dialogs;
    TTasksForm* form = nullptr;
};

// Each stage of the track restores its own figures at the default size accuracy of 2 decimals,
// also where its utilization has three.
TEST_F(Walk, EveryTrackStageRestoresItsOwnFiguresAtTwoDecimals)
{
    ASSERT_EQ(program.Number.sizeAccuracy, 2);
    StagedTask();
    Run();
    TTrackForm* track = program.TrackForm;
    ASSERT_GE(track->TrackFilledRows, 3);
    int threeDecimals = 0;
    for (int row = 1; row <= track->TrackFilledRows; ++row) {
        if (row == track->TrackCurrentRow)
            continue;
        const QString utilization = track->BinGrid->cell(1, row);
        threeDecimals += utilization.section('.', 1).size() == 3 ? 1 : 0;
        // The window is modal: the row is chosen while it shows.
        bool shown = false;
        QTimer::singleShot(0, [&] {
            shown = track->isVisible();
            ClickTrackRow(row);
            QTest::mouseClick(track->RestoreBut, Qt::LeftButton);
        });
        Click(form->TrackBut);
        ASSERT_TRUE(shown);
        ASSERT_FALSE(track->isVisible());
        ASSERT_TRUE(form->ResultPresent);
        const engine::ExchangeBlock& b = form->Vela->Block;
        EXPECT_EQ(QString::number(b.ResUtilization / 1000.0, 'g', 15), utilization) << "row " << row;
        EXPECT_EQ(std::to_string(b.ResLayouts), track->BinGrid->cellText(3, row)) << "row " << row;
        EXPECT_EQ(std::to_string(b.ResCuts), track->BinGrid->cellText(4, row)) << "row " << row;
        EXPECT_EQ(track->TrackCurrentRow, row);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
    }
    EXPECT_GE(threeDecimals, 1) << "the task should list a utilization of three decimals";
}

TEST_F(Walk, AnotherTaskOrClearedTablesEmptyTheTrack)
{
    StagedTask();
    Run();
    ASSERT_GE(program.TrackForm->TrackFilledRows, 1);
    ASSERT_TRUE(form->TrackBut->isEnabled());

    NewTask("next");
    EXPECT_EQ(program.TrackForm->TrackFilledRows, 0);
    EXPECT_EQ(program.TrackForm->BinGrid->cell(1, 1), "0");
    EXPECT_FALSE(form->TrackBut->isEnabled());
    // The same tables typed again do not bring the other task's stages back.
    StagedTask();
    EXPECT_FALSE(form->TrackBut->isEnabled());

    Run();
    ASSERT_TRUE(form->TrackBut->isEnabled());
    dialogs.setNextAnswer(mrOk);
    TaskMenu("&Clear all tables");
    EXPECT_EQ(form->PieceRowCount, 0);
    EXPECT_EQ(program.TrackForm->TrackFilledRows, 0);
    EXPECT_FALSE(form->TrackBut->isEnabled());
}

// With "Auto" the bar width is fitted again for every task, imported list and cleared tables.
TEST_F(Walk, TheViewFitsItsBarsAgainForAnotherTask)
{
    TViewForm* view = program.ViewForm;
    ASSERT_TRUE(view->AutoWidthCheck->isChecked());
    LayoutsTask(1);
    Run();
    Click(form->ViewBut);
    ASSERT_TRUE(view->isVisible());
    const int wide = view->CntPix;

    // Opening another task: the view of the task before closes.
    NewTask("many");
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->CntPix, 1);
    LayoutsTask(27);
    Run();
    if (!view->isVisible()) // an open view stays open for the next task
        Click(form->ViewBut);
    ASSERT_TRUE(view->isVisible());
    EXPECT_LT(view->CntPix, wide);
    EXPECT_EQ(view->ViewLastLayout, std::min(27, view->ViewBarsFit));
    const int narrow = view->CntPix;

    // Cleared tables and an imported list.
    view->WidenBut->click();
    form->BoxCntSrsClear();
    EXPECT_EQ(view->CntPix, 1);
    view->CntPix = narrow + 12;
    QDir(home.path).mkpath("import");
    testsupport::writeFile(home.file("import/one.imp"), "Size Qty\r\n700 1\r\n");
    EXPECT_TRUE(form->ImportBoxes("import/one.imp", true));
    EXPECT_EQ(view->CntPix, 1);
}

// The first write-off of every new result asks without "(2-nd time)"; the buttons need a current
// result.
TEST_F(Walk, StockWriteOffsCountPerResult)
{
    TStockForm* stock = program.StockForm;
    Click(form->StockBut);
    ASSERT_TRUE(stock->isVisible());
    for (QPushButton* b : {stock->SubtrBut, stock->ReturnBut})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();

    LayoutsTask(3);
    Run();
    EXPECT_TRUE(stock->SubtrBut->isEnabled());
    EXPECT_TRUE(stock->ReturnBut->isEnabled());
    dialogs.setNextAnswer(mrOk);
    Click(stock->SubtrBut);
    EXPECT_TRUE(Question().endsWith("\"Available\" quantities?")) << Question().toStdString();
    dialogs.setNextAnswer(mrCancel);
    Click(stock->SubtrBut);
    EXPECT_TRUE(Question().endsWith(" (2-nd time)?"));

    // A stale result disables them; a new result counts from the start.
    form->BoxGrid->setCellText(1, 1, "2");
    form->BoxTotStamp(false);
    form->ColorResults();
    ASSERT_TRUE(form->ResultStale);
    EXPECT_FALSE(stock->SubtrBut->isEnabled());
    EXPECT_FALSE(stock->ReturnBut->isEnabled());
    Run();
    dialogs.setNextAnswer(mrCancel);
    Click(stock->SubtrBut);
    EXPECT_TRUE(Question().endsWith("\"Available\" quantities?")) << Question().toStdString();

    // The samples' write-off likewise, on its own tab.
    stock->Pages->setCurrentIndex(1);
    ASSERT_TRUE(stock->SubtrPlanBut->isVisible());
    EXPECT_TRUE(stock->SubtrPlanBut->isEnabled());
    dialogs.setNextAnswer(mrOk);
    Click(stock->SubtrPlanBut);
    EXPECT_TRUE(Question().endsWith("\"Plan\" numbers?")) << Question().toStdString();
    form->ClearResults(true);
    EXPECT_FALSE(stock->SubtrPlanBut->isEnabled());
    EXPECT_EQ(stock->Sampl.WriteOffCount, 0);
}

TEST_F(Walk, LabelClicksShowTheLimitsAndEscPutsTheCommentBack)
{
    Click(form->BoxLabel);
    Click(form->CntLabel);
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(
        dialogs.messages()[0],
        "Maximum total number of pieces to cut out:  5000\rNumber of different piece kinds (sizes): 1000");
    EXPECT_EQ(
        dialogs.messages()[1],
        "Maximum total number of stock items to use:  5000\rNumber of different stock types (sizes): 100");
    EXPECT_EQ(dialogs.shown()[0].kind, DialogKind::Information);

    form->CommentEdit->setText("pine");
    Click(form->CommentEdit);
    ASSERT_TRUE(form->CommentEdit->hasFocus());
    QTest::keyClicks(form->CommentEdit, " and oak");
    EXPECT_EQ(form->CommentEdit->text(), "pine and oak");
    QTest::keyClick(form->CommentEdit, Qt::Key_Escape);
    EXPECT_EQ(form->CommentEdit->text(), "pine");
}

TEST_F(Walk, TheResultsHeadShowsAtTheDefaultSizeAndTheMarkColumnsFollowTheMarkLength)
{
    form->resize(796, 555);
    LayoutsTask(3);
    Run();
    QApplication::processEvents();
    EXPECT_TRUE(form->CutLayLab->isVisible());
    EXPECT_EQ(form->CutLayLab->text(), "CUTTING  LAYOUTS  (3)");
    EXPECT_GE(form->CutLayLab->width(),
              form->CutLayLab->fontMetrics().horizontalAdvance(form->CutLayLab->text()));

    StringGrid* samples = program.StockForm->Sampl.Grid;
    for (auto [quads, pieces, sample] : {std::tuple{2, 64, 72}, {3, 96, 96}, {4, 128, 128}, {1, 64, 72}}) {
        program.OptForm->MarkCellWidths(quads);
        EXPECT_EQ(form->BoxGrid->columnWidth(3), pieces) << quads;
        EXPECT_EQ(samples->columnWidth(3), sample) << quads;
    }
}

TEST_F(Walk, TheSettingsWindowOpensBesideTheResultsAndTheStockHeaderFitsItsTable)
{
    form->move(10, 10);
    QApplication::processEvents();
    Click(form->OptBut);
    TOptForm* opt = program.OptForm;
    ASSERT_TRUE(opt->isVisible());
    const QRect area = opt->screen()->availableGeometry();
    const int resultsTop = form->findChild<QWidget*>("ResultsArea")->mapToGlobal(QPoint(0, 0)).y();
    EXPECT_EQ(opt->frameGeometry().top(), std::min(resultsTop - 4, area.height() - opt->height() - 30));
    EXPECT_TRUE(area.contains(opt->frameGeometry()));
    opt->close();

    QDir(home.path).mkpath("import");
    testsupport::writeFile(home.file("import/stocklist_header.txt"), "  ALUMINIUM PROFILES 6 m  \r\n");
    form->AutoImportStockHeader = true;
    form->AutostartStockHeader();
    QApplication::processEvents();
    EXPECT_EQ(form->CntLabel->text(), "ALUMINIUM PROFILES 6 m");
    const QRect text = form->CntLabel->contentsRect().translated(form->CntLabel->mapTo(form, QPoint(0, 0)));
    const QPoint grid = form->CntGrid->mapTo(form, QPoint(0, 0));
    EXPECT_EQ(text.left(), grid.x() + 10);
    EXPECT_EQ(text.width(), form->CntGrid->width() - 20);
}

// A typed name in the open dialog that names no file makes that task.
TEST_F(Walk, ANewNameInTheOpenDialogCreatesTheTask)
{
    dialogs.setNextAnswer(mrNo);
    dialogs.setNextFileName(QString::fromStdString(home.file("tasks/fresh")));
    dialogs.setNextAnswer(mrOk);
    TaskMenu("&Open task...      Ctrl+O");
    const ShownDialog* open = nullptr;
    for (const ShownDialog& d : dialogs.shown())
        if (d.type == ShownDialog::OpenFile)
            open = &d;
    ASSERT_TRUE(open);
    EXPECT_EQ(open->text, "Choose task file to load,  or enter a new task name");
    EXPECT_FALSE(open->mustExist) << "the dialog takes names of files that do not exist yet";
    EXPECT_EQ(program.Settings.Ini.TaskFileName, "tasks/fresh.tsk");
    EXPECT_TRUE(dialogs.messages().contains("New task created:  tasks/fresh.tsk"));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(home.file("tasks/fresh.res"))));
}

// Taken before a test's program makes its own folder the current one.
const QString HelpFolder =
    QDir(QString::fromStdString((testsupport::sourceDir() / "help").string())).absolutePath();

// F1 in every window opens its page; a window without a page of its own opens the contents.
TEST_F(Walk, F1OpensThePageOfTheWindowItIsPressedIn)
{
    TUseHTMLHelp help(HelpFolder);
    ScriptedUrlOpener opener;
    const QDir pages(HelpFolder);
    auto pressIn = [&](QWidget* w) {
        opener.clear();
        QTest::keyClick(w, Qt::Key_F1);
        return opener.files();
    };
    auto page = [&](const char* name) { return QStringList{pages.absoluteFilePath(name)}; };

    EXPECT_EQ(pressIn(form->BoxGrid), page("stvrn-1.htm"));
    EXPECT_EQ(pressIn(form->RunBut), page("stvrn-1.htm"));

    LayoutsTask(2);
    Run();
    Click(form->ViewBut);
    ASSERT_TRUE(program.ViewForm->isVisible());
    EXPECT_EQ(pressIn(program.ViewForm->CloseBut), page("stvrn-2.htm"));
    EXPECT_EQ(pressIn(program.ViewForm->ViewPopup), page("stvrn-2.htm"));

    Click(form->StockBut);
    ASSERT_TRUE(program.StockForm->isVisible());
    EXPECT_EQ(pressIn(program.StockForm->Stock.Grid), page("stvrn-3.htm"));

    Click(form->ImportBut);
    ASSERT_TRUE(form->ImportPopup->isVisible());
    EXPECT_EQ(pressIn(form->ImportPopup), page("stvrn-4.htm"));
    form->ImportPopup->close();

    EXPECT_EQ(pressIn(program.AboutForm), page("stvrn.htm"));

    // Without a browser the user is told.
    opener.setBrowserPresent(false);
    dialogs.clear();
    QTest::keyClick(form->BoxGrid, Qt::Key_F1);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("The help page could not be shown:\r"));
    EXPECT_EQ(dialogs.shown()[0].kind, DialogKind::Error);
}

// Exit with the benchmark window open still asks about the changed task.
TEST_F(Walk, ExitWithTheBenchmarkWindowOpenAsksAboutTheChangedTask)
{
    program.DemoStatForm->show();
    Pieces({{"500", "2", "", ""}});
    dialogs.setNextAnswer(mrCancel);
    Click(form->ExitBut);
    ASSERT_FALSE(dialogs.shown().empty());
    EXPECT_TRUE(dialogs.shown().front().text.startsWith("Save current task data\rin:  "));
    EXPECT_TRUE(form->isVisible()) << "Cancel keeps the program open";
    EXPECT_FALSE(program.Terminated());
}

// The captions of a window's labels, tick boxes and buttons that do not show whole: narrower than
// their text or reaching past the window's edge.
QStringList CutCaptions(QWidget* window)
{
    QStringList cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        QString text;
        int room = w->minimumSizeHint().width();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
        } else if (auto* push = qobject_cast<QPushButton*>(w)) {
            // A push button shows its caption whole when its contents hold it, whatever its least width.
            text = push->text();
            QStyleOptionButton option;
            option.initFrom(push);
            option.text = text;
            const int contents =
                push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
            room =
                push->width() - contents + push->fontMetrics().horizontalAdvance(QString(text).remove('&'));
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
        } else {
            continue;
        }
        if (text.trimmed().isEmpty())
            continue;
        const QRect place(w->mapTo(window, QPoint(0, 0)), w->size());
        if (w->width() < room || !window->rect().contains(place))
            cut << text;
    }
    return cut;
}

// Pixels of text at the right edge of the layout picture's two bottom lines (the numbers and
// multipliers under the bars): a text there runs past the edge.
int TextAtThePicturesRightEdge(const TViewForm* view)
{
    const QImage& image = view->Image1->Bitmap;
    const int w = std::min(view->Image1->width(), image.width());
    const int h = std::min(view->Image1->height(), image.height());
    const QColor background = ScreenColors().background;
    int count = 0;
    for (int y = h - 20; y < h; ++y)
        for (int x = w - 3; x < w; ++x)
            count += image.pixelColor(x, y) != background;
    return count;
}

// At the default window size every caption shows whole: the layout view's controls, its picture
// within the window with the texts under the last bar, the track window's column heads.
TEST_F(Walk, EveryCaptionShowsWholeAtTheDefaultSize)
{
    form->resize(796, 555);
    LayoutsTask(15);
    Run();
    Click(form->ViewBut);
    TViewForm* view = program.ViewForm;
    ASSERT_TRUE(view->isVisible());
    QApplication::processEvents();
    EXPECT_EQ(view->width(), form->frameGeometry().width() + 4)
        << "the view opens as wide as the main window";
    EXPECT_EQ(CutCaptions(view).join(" | ").toStdString(), "");
    const QRect picture(view->Image1->mapTo(view, QPoint(0, 0)), view->Image1->size());
    EXPECT_TRUE(view->rect().contains(picture)) << "the picture ends at " << picture.right();
    // Every bar on the picture, "<= Layout No" and "<= Multiplier" beside the last one whole.
    EXPECT_EQ(view->ViewLastLayout, 15);
    EXPECT_EQ(TextAtThePicturesRightEdge(view), 0);

    TTrackForm* track = program.TrackForm;
    QStringList cut;
    QTimer::singleShot(0, [&] {
        cut = CutCaptions(track);
        StringGrid* grid = track->BinGrid;
        const int margin = grid->style()->pixelMetric(QStyle::PM_HeaderMargin);
        for (int c = 0; c < grid->cols(); ++c) {
            const QString head = grid->cell(c, 0).trimmed();
            if (grid->columnWidth(c) <
                grid->horizontalHeader()->fontMetrics().horizontalAdvance(head) + 2 * margin)
                cut << head;
        }
        track->close();
    });
    Click(form->TrackBut);
    EXPECT_EQ(cut.join(" | ").toStdString(), "");
}

// "Hints/Prompts" in the about box switches the hints of every window at once.
TEST_F(Walk, TheHintsTickBoxSwitchesTheHintsAtOnce)
{
    // Counts the hint requests that reach a widget.
    struct HintCount : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::ToolTip;
            return false;
        }
    };
    QWidget* const withHints[] = {form->RunBut, program.StockForm->Stock.Grid, program.OptForm->BBEdit};
    auto hintsShow = [&] {
        bool all = true, none = true;
        for (QWidget* w : withHints) {
            HintCount hints;
            w->installEventFilter(&hints);
            QHelpEvent ask(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(w, &ask);
            w->removeEventFilter(&hints);
            all = all && hints.count == 1;
            none = none && hints.count == 0;
        }
        EXPECT_TRUE(all || none) << "some windows still show hints, others not";
        return all;
    };
    TAboutForm* about = program.AboutForm;
    about->show();
    ASSERT_TRUE(about->HintsCheck->isChecked());
    EXPECT_TRUE(hintsShow());
    Click(about->HintsCheck);
    EXPECT_FALSE(program.Settings.Ini.ShowPrompts);
    EXPECT_FALSE(hintsShow());
    Click(about->HintsCheck);
    EXPECT_TRUE(program.Settings.Ini.ShowPrompts);
    EXPECT_TRUE(hintsShow());
    about->close();
}

// The stock page opens with its whole frame on the screen wherever the main window stands.
TEST_F(Walk, TheStockPageOpensOnTheScreen)
{
    const QRect area = form->screen()->availableGeometry();
    const QPoint places[] = {
        {0, 0}, {area.right() - 100, area.bottom() - 100}, {-300, -200}, {area.right() - 400, 5}};
    for (const QPoint& at : places) {
        program.StockForm->close();
        program.StockForm->setAttribute(Qt::WA_Moved, false);
        form->move(at);
        QApplication::processEvents();
        Click(form->StockBut);
        ASSERT_TRUE(program.StockForm->isVisible());
        EXPECT_TRUE(area.contains(program.StockForm->frameGeometry()))
            << at.x() << "," << at.y() << ": " << program.StockForm->frameGeometry().x() << ","
            << program.StockForm->frameGeometry().y();
    }
}

TEST(FitFrame, KeepsTheTitleBarAndTheWholeFrameOnTheArea)
{
    const QRect area(0, 27, 1280, 997); // below a panel at the top
    struct Case {
        QRect frame, placed;
    };
    const Case cases[] = {
        {{100, 100, 400, 500}, {100, 100, 400, 500}},  // fits as it is
        {{100, 0, 400, 500}, {100, 27, 400, 500}},     // title bar under the panel
        {{1100, 700, 400, 500}, {880, 524, 400, 500}}, // off the right and the bottom
        {{-50, -40, 400, 1100}, {0, 27, 400, 997}},    // taller than the area
        {{10, 10, 2000, 300}, {0, 27, 2000, 300}},     // wider than the area: its left edge shows
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitFrame(c.frame, area), c.placed) << c.frame.x() << "," << c.frame.y();
}

} // namespace
