// The main window's task files: saving and loading the current task (".tsk" tables, ".opt" title,
// comment, settings and matching lists, ".res" stored solution), new, open and save-as, and the
// task menu.

#include "toolkit/StringGrid.h"
#include "toolkit/WindowPlace.h"
#include "workspace/MatchForm.h"
#include "workspace/Messages.h"
#include "workspace/OptForm.h"
#include "workspace/Program.h"
#include "workspace/SettingsStartup.h"
#include "workspace/StockForm.h"
#include "workspace/TasksForm.h"
#include "workspace/TrackForm.h"
#include "workspace/core/NumberText.h"
#include "workspace/core/RunData.h"
#include "workspace/core/TaskFiles.h"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

using toolkit::LockedFile;
using toolkit::mbOK;
using toolkit::mbOKCancel;
using toolkit::mbYesNoCancel;
using toolkit::mrCancel;
using toolkit::mrNo;
using toolkit::mrOk;

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

const char* const TaskFilter = "Stavrin (STVN) task  *.tsk|*.tsk";

// A double click on the title opens the task menu.
class TitleDoubleClick : public QObject {
public:
    TitleDoubleClick(QObject* parent, std::function<void()> open) : QObject(parent), open_(std::move(open)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            open_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> open_;
};

// The box layout, at any depth below layout, that holds widget itself.
QBoxLayout* RowHolding(QLayout* layout, QWidget* widget)
{
    if (!layout)
        return nullptr;
    auto* box = qobject_cast<QBoxLayout*>(layout);
    if (box && box->indexOf(widget) >= 0)
        return box;
    for (int i = 0; i < layout->count(); ++i)
        if (QBoxLayout* found = RowHolding(layout->itemAt(i)->layout(), widget))
            return found;
    return nullptr;
}

// The folder part of a stored name ("" when none).
QString FolderPart(const QString& name)
{
    const int slash = name.lastIndexOf('/');
    return slash < 0 ? QString() : name.left(slash);
}

// The endings of the files that stand beside a task file: its options and its solution.
const QStringList TaskCompanions{".opt", ".res"};

bool NameExists(const std::string& name)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(ProgramPath(name), ec));
}

// The first that exists of the named file and the files of its stem with the companion endings
// ("" when none).
std::string FirstExistingFile(const std::string& name, const QStringList& companions)
{
    if (NameExists(name))
        return name;
    for (const QString& ext : companions)
        if (const std::string file = ChangeFileExt(name, ext.toStdString()); NameExists(file))
            return file;
    return {};
}

// The first that exists of a task's task, option and solution files ("" when none).
std::string ExistingTaskFile(const std::string& name)
{
    return FirstExistingFile(name, TaskCompanions);
}

bool HasTaskEnding(const std::string& name)
{
    return Q(name).endsWith(".tsk", Qt::CaseInsensitive);
}

// A stored name that the program can show, and make a file of: text, no control characters, and
// a name part without the characters that file names may not hold.
bool UsableStoredName(const std::string& name)
{
    const QString text = Q(name);
    if (text.toStdString() != name || text.endsWith('/'))
        return false;
    for (const QChar c : text)
        if (c.unicode() < 0x20)
            return false;
    return !HasForbiddenFileChars(text);
}

// True when the named file reads as a task file.
bool IsTaskFile(const std::string& name, const NumberFormat& nf)
{
    std::error_code ec;
    std::string bytes;
    TaskTables tables;
    return std::filesystem::is_regular_file(ProgramPath(name), ec) && ReadWholeFile(ProgramPath(name), bytes) &&
           ReadTaskFile(bytes, nf, tables).ErrorSum == 0;
}

} // namespace

bool ReplaceFile(const std::string& name, const std::string& bytes, LockedFile* held)
{
    LockedFile next;
    const bool ok = WriteFileAtomically(ProgramPath(name), bytes, [&](const std::string& temp) {
        return !held || next.open(temp, LockedFile::Mode::Read) == LockedFile::Status::Ok;
    });
    if (ok && held)
        *held = std::move(next);
    return ok;
}

bool HoldsFile(const LockedFile& held, const std::string& path)
{
    struct stat named {
    }, open{};
    return held.isOpen() && ::fstat(::fileno(held.stream()), &open) == 0 &&
           ::stat(path.c_str(), &named) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

std::string& TTasksForm::TaskFileName()
{
    return Program.Settings.Ini.TaskFileName;
}

QString TTasksForm::TitleStamp() const
{
    return (TitleEdit ? TitleEdit->text().trimmed() : QString()) +
           (CommentEdit ? CommentEdit->text().trimmed() : QString());
}

QString TTasksForm::DefaultTitle() const
{
    return " " + QFileInfo(Q(Program.Settings.Ini.TaskFileName)).completeBaseName();
}

void TTasksForm::DefaultComment()
{
    if (CommentEdit)
        CommentEdit->clear();
}

void TTasksForm::NewFileNameCaption()
{
    setWindowTitle(Program.Title + " 3.11  -  " + DisplayFileName(Q(TaskFileName())));
}

void TTasksForm::CreateTaskFileControls()
{
    if (CommentEdit)
        return;
    CommentEdit = new QLineEdit(this);
    CommentEdit->setObjectName("CommentEdit");
    CommentEdit->setToolTip("Current task comments");
    CommentEditHandlers();
    TaskFileBut = new QPushButton("...", this);
    TaskFileBut->setObjectName("TaskFileBut");
    TaskFileBut->setToolTip("Task file menu (Alt+F)");
    TaskFileBut->setShortcut(QKeySequence("Alt+F"));
    // Beside the title, in the row of boxes that holds it.
    if (TitleEdit && TitleEdit->parentWidget()) {
        if (QBoxLayout* row = RowHolding(TitleEdit->parentWidget()->layout(), TitleEdit)) {
            const int at = row->indexOf(TitleEdit);
            row->insertWidget(at + 1, TaskFileBut);
            row->insertWidget(at + 2, CommentEdit, 1);
        }
    }
    connect(TaskFileBut, &QPushButton::clicked, this, &TTasksForm::TaskFileButClick);
    if (TitleEdit)
        TitleEdit->installEventFilter(new TitleDoubleClick(TitleEdit, [this] { TaskFileButClick(); }));

    TaskPopup = new QMenu(this);
    TaskPopup->setObjectName("TaskPopup");
    // The keys are in the entries' texts; the window holds the shortcuts itself.
    auto shortcut = [this](const QKeySequence& keys, auto action) {
        auto* key = new QAction(this);
        key->setShortcut(keys);
        key->setShortcutContext(Qt::WindowShortcut);
        addAction(key);
        connect(key, &QAction::triggered, this, action);
    };
    auto item = [this, shortcut](const QString& text, const QKeySequence& keys, auto action) {
        QAction* a = TaskPopup->addAction(text);
        connect(a, &QAction::triggered, this, action);
        if (!keys.isEmpty())
            shortcut(keys, action);
        return a;
    };
    item("&New task           Ctrl+N", QKeySequence("Ctrl+N"), [this] { OpenTask(true, true); });
    item("&Open task...      Ctrl+O", QKeySequence("Ctrl+O"), [this] { OpenTask(true, false); });
    item("&Save task          Ctrl+S", {}, [this] { SaveTask(false, false); });
    item("Save task &As...", {}, [this] { SaveTaskAs(); });
    TaskPopup->addSeparator();
    item("Open &with Matches", {}, [this] { OpenWithMatches(); });
    item("&Material Matching...", {}, [this] {
        if (!Program.MatchForm)
            return;
        if (TitleEdit && CntGrid) {
            const QPoint right = TitleEdit->mapToGlobal(QPoint(TitleEdit->width() + 22, 0));
            const QPoint below = CntGrid->mapToGlobal(QPoint(0, CntGrid->height() + 2));
            toolkit::PlaceOnScreen(Program.MatchForm,
                                   QPoint(right.x() - Program.MatchForm->frameGeometry().width(), below.y()));
        }
        Program.MatchForm->exec();
    });
    TaskPopup->addSeparator();
    item("Clear &results", {}, [this] { ClearResults(true); });
    item("&Clear all tables", {}, [this] { ClearAllTables(); });
    TaskPopup->addSeparator();
    // Printing belongs to the output layer, reached through its seam.
    QMenu* report = TaskPopup->addMenu("&Print task report");
    report->setObjectName("PrintReportMenu");
    QMenu* labels = TaskPopup->addMenu("Print &Labels");
    labels->setObjectName("PrintLabelsMenu");
    PrintLabelsItem = labels->menuAction();
    PrintLabelsItem->setEnabled(false);
    auto printing = [this](QMenu* menu, const char* caption, auto action) {
        connect(menu->addAction(caption), &QAction::triggered, this, [this, action] {
            if (Outputs.exports)
                action(*Outputs.exports);
        });
    };
    printing(report, "&Compact", [](ExportOutput& e) { e.PrintTaskReport(0); });
    printing(report, "&Normal", [](ExportOutput& e) { e.PrintTaskReport(1); });
    const char* sheets[] = {"3 x 12 - full #&1, A4", "3 x 1&0 - full #&2, Letter",
                            "3 x 10 - short #&3, Letter", "3 x 10 - short #&4, Letter"};
    for (int sheet = 1; sheet <= 4; ++sheet)
        printing(labels, sheets[sheet - 1], [sheet](ExportOutput& e) { e.PrintLabels(sheet); });
    item("Printer se&tup", {}, [this] {
        if (Outputs.exports)
            Outputs.exports->PrinterSetup();
    });
    TaskPopup->addSeparator();
    item("&Exit", {}, [this] { close(); });
    // Ctrl+S asks before saving, unlike the menu entry.
    shortcut(QKeySequence("Ctrl+S"), [this] { SaveTask(false, true); });
}

void TTasksForm::TaskFileButClick()
{
    CreateTaskFileControls();
    if (TitleEdit && !TitleEdit->isReadOnly()) {
        QPalette palette = TitleEdit->palette();
        palette.setColor(QPalette::Base, QColor(0x00, 0xFF, 0xFF));
        TitleEdit->setPalette(palette);
    }
    if (PrintLabelsItem)
        PrintLabelsItem->setEnabled(ResultPresent && !ResultStale);
    // At the title field's lower right corner.
    const QWidget* corner = TitleEdit ? static_cast<QWidget*>(TitleEdit) : TaskFileBut;
    TaskPopup->popup(corner->mapToGlobal(QPoint(corner->width(), corner->height())));
}

void TTasksForm::ClearAllTables()
{
    if (ShowMessageDialog("Clear all Task page tables ?", DialogKind::Confirmation, mbOKCancel) != mrOk)
        return;
    BoxCntSrsClear();
    ClearResults(true);
    if (Program.TrackForm)
        Program.TrackForm->ResetBinGrid();
    ColorResults();
}

void TTasksForm::StoreSavedStamps()
{
    TaskLoaded = true;
    SavedResultStamp = ResultStamp();
    SavedMatchStamp = Program.MatchForm ? Program.MatchForm->MatchStamp() : QString();
    SavedTitleStamp = TitleStamp();
    SavedTaskStamp = TaskStamp(true, true);
}

void TTasksForm::CloseTaskFile()
{
    TaskDataFile.close();
}

// ---------------------------------------------------------------------------------------------
// Saving

bool TTasksForm::SaveTask(bool onlyIfChanged, bool askFirst)
{
    CreateTaskFileControls();
    // Before any task was loaded there is nothing of a task to keep.
    if (onlyIfChanged && !TaskLoaded)
        return true;
    if (onlyIfChanged && TaskStamp(true, true) == SavedTaskStamp && TitleStamp() == SavedTitleStamp &&
        (Program.MatchForm ? Program.MatchForm->MatchStamp() : QString()) == SavedMatchStamp &&
        ResultStamp() == SavedResultStamp)
        return true;

    BoxValidGrid();
    CntValidGrid(false);
    srsValidGrid();
    if (Program.OptForm)
        Program.OptForm->OptValidEditsAll();

    const std::string name = TaskFileName();
    if (askFirst) {
        const int answer =
            ShowMessageDialog("Save current task data\rin:  " + DisplayFileName(Q(name)) + " ?",
                              DialogKind::Confirmation, mbYesNoCancel);
        if (answer == mrCancel)
            return false;
        if (answer == mrNo)
            return true;
    }

    // A file held by another program is not replaced under it.
    const bool ours = HoldsFile(TaskDataFile, ProgramPath(name));
    if (!ours && toolkit::IsFileLocked(ProgramPath(name))) {
        FileInUseMessage("Task file:\r" + DisplayFileName(Q(name)));
        return false;
    }

    TaskTables tables;
    tables.Pieces = BoxGrid->toRows();
    tables.Stock = CntGrid->toRows();
    tables.Range = srsGrid->toRows();
    tables.RangeResults = srsResGrid->toRows();
    tables.PieceRowCount = PieceRowCount;
    tables.StockRowCount = StockRowCount;
    if (!ReplaceFile(name, TaskFileBytes(Program.Number, tables), &TaskDataFile)) {
        ShowMessageDialog("Task file write error", DialogKind::Error, mbOK);
        return false;
    }

    OptTaskPart part;
    part.TitleFound = part.CommentFound = true;
    part.Title = TitleEdit ? TitleEdit->text().toStdString() : std::string();
    part.Comment = CommentEdit->text().toStdString();
    if (Program.MatchForm) {
        part.StockLists = Program.MatchForm->StockNames();
        part.SampleLists = Program.MatchForm->SampleNames();
    }
    // The solution file follows a written task file even when the option file fails, so that no
    // solution of the old tables stays beside the new ones.
    const bool optSaved = SaveOptSet(Program, ChangeFileExt(name, ".opt"), &part);
    const bool resultSaved = SaveVelaCallResult();
    if (!optSaved || !resultSaved)
        return false;
    StoreSavedStamps();
    return true;
}

bool TTasksForm::SaveVelaCallResult()
{
    const std::string name = ChangeFileExt(TaskFileName(), ".res");
    const bool withSolution = Vela && ResultPresent && !ResultStale;
    if (ReplaceFile(name, withSolution ? SolutionFileBytes(*Vela, true) : EmptySolutionFileBytes()))
        return true;
    ShowMessageDialog("Solution file write error", DialogKind::Error, mbOK);
    // One more try with the empty form, so that no stale solution stays beside the task; failing
    // that, the old solution goes.
    if (!ReplaceFile(name, EmptySolutionFileBytes())) {
        ShowMessageDialog("Empty result file write error", DialogKind::Error, mbOK);
        std::remove(ProgramPath(name).c_str());
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Loading

bool TTasksForm::LoadTask()
{
    CreateTaskFileControls();
    const std::string name = TaskFileName();
    TaskDataFile.close();
    const LockedFile::Status status = TaskDataFile.open(ProgramPath(name), LockedFile::Mode::Read);
    // Only a missing file makes a new task, and only under a name whose files are all free: the
    // option and solution names replace the last ending, so they may be another task's.
    const bool missing = status == LockedFile::Status::Failed && TaskDataFile.error() == ENOENT;
    if (missing && (!HasTaskEnding(name) || !ExistingTaskFile(name).empty()))
        return false;
    TaskTables tables;
    TaskReadResult read;
    if (!missing) {
        tables.Pieces = {BoxGrid->toRows().front()};
        tables.Stock = {CntGrid->toRows().front()};
        tables.Range = {srsGrid->toRows().front()};
        tables.RangeResults = {srsResGrid->toRows().front()};
        std::string bytes;
        if (status != LockedFile::Status::Ok || !ReadWholeFile(ProgramPath(name), bytes)) {
            // In use elsewhere or unreadable: reported, and nothing is written over it.
            read.ErrorSum = 1;
        } else {
            read = ReadTaskFile(bytes, Program.Number, tables);
        }
        // Refused: a task that was open stays as it was, and nothing of the damaged one is kept or
        // written over.
        if (read.ErrorSum != 0) {
            TaskDataFile.close();
            ShowMessageDialog("Task file access error.", DialogKind::Error, mbOK);
            return false;
        }
    }

    SaveOptSet(Program, ProgramOptFileName, nullptr);
    // The layout view of the task before closes with its result.
    ClearResults(true);
    BoxCntSrsClear();
    NewFileNameCaption();
    ResUtilization = 0;
    if (Vela)
        Vela->Block.ResUtilization = 0;
    if (missing) {
        if (Program.MatchForm)
            Program.MatchForm->DefaultMatches();
        if (TitleEdit) {
            TitleEdit->setText(DefaultTitle());
            TitleEdit->setToolTip("Current task title (by default - file name)");
        }
        DefaultComment();
        ShowMessageDialog("New task created:  " + DisplayFileName(Q(name)), DialogKind::Information, mbOK);
        SaveTask(false, false);
    } else {
        CellFileVersion = read.CellFileVersion;
        CellFileSizeScale = read.CellFileSizeScale;
        CellFileCostScale = read.CellFileCostScale;
        BoxGrid->fromRows(tables.Pieces);
        PieceRowCount = tables.PieceRowCount;
        CntGrid->fromRows(tables.Stock);
        StockRowCount = tables.StockRowCount;
        // The range tables keep their fixed rows, whatever the blocks held.
        tables.Range.resize(RangeRows + 1);
        tables.RangeResults.resize(RangeResultRows + 1);
        srsGrid->fromRows(tables.Range);
        srsResGrid->fromRows(tables.RangeResults);
        // Cells that today's checks refuse are marked; the task is kept.
        BoxValidGrid();
        CntValidGrid(false);
        srsValidGrid();
        OptTaskPart part;
        LoadOptSet(Program, ChangeFileExt(name, ".opt"), true, part);
        // A blank title, as rewritten for a missing option file, shows the file name.
        if (TitleEdit)
            TitleEdit->setText(part.TitleFound && !TrimBlanks(part.Title).empty() ? Q(part.Title)
                                                                                  : DefaultTitle());
        CommentEdit->setText(Q(part.Comment));
        if (Program.MatchForm)
            Program.MatchForm->SetMatches(part.StockLists, part.SampleLists);
        LoadVelaCallResult();
        StoreSavedStamps();
    }

    if (Program.Settings.Ini.KeepCurrentSettings) {
        OptTaskPart none;
        LoadOptSet(Program, ProgramOptFileName, false, none);
    }
    OptStamp();
    ColorResults();
    // The track of the last run belongs to the task before.
    if (Program.TrackForm)
        Program.TrackForm->ResetBinGrid();
    ShowDeveloperCounts();
    return true;
}

bool TTasksForm::LoadLastTask()
{
    std::string& name = TaskFileName();
    if (IsTaskFile(name, Program.Number)) {
        // Saved under this name, whatever its ending: it opens as it is.
        if (LoadTask())
            return true;
    } else if (!TrimBlanks(name).empty() && UsableStoredName(name)) {
        if (!HasTaskEnding(name))
            name += ".tsk";
        if (LoadTask())
            return true;
    }
    // The first of task0, task1, ... of which no file exists, so that nothing is written over.
    for (int n = 0;; ++n) {
        const std::string free = "tasks/task" + std::to_string(n) + ".tsk";
        if (ExistingTaskFile(free).empty()) {
            name = free;
            return LoadTask();
        }
    }
}

bool TTasksForm::LoadVelaCallResult()
{
    ClearVelaCallVars();
    GetOptSets();
    RunData& d = *Vela;
    const std::string name = ChangeFileExt(TaskFileName(), ".res");
    std::string bytes;
    const bool found = ReadWholeFile(ProgramPath(name), bytes);
    SolutionReadResult read;
    if (found)
        read = ReadSolutionFile(bytes, CellFileVersion, Program.Number.markLengthQuads, d);
    else
        read.ErrorSum = 1;

    if (read.ErrorSum != 0 || !read.Present) {
        for (int r = 1; r <= PieceRowCount + 1 && r < BoxGrid->rows(); ++r)
            BoxGrid->setCell(2, r, QString());
        for (int r = 1; r <= StockRowCount + 1 && r < CntGrid->rows(); ++r)
            CntGrid->setCell(2, r, QString());
        for (int r = 1; r <= 2 && r < srsResGrid->rows(); ++r)
            for (int c = 0; c < srsResGrid->cols(); ++c)
                srsResGrid->setCell(c, r, QString());
    }
    if (read.ErrorSum != 0) {
        ShowMessageDialog("Solution file reading error", DialogKind::Error, mbOK);
        ClearVelaCallVars();
        // A missing file gets its empty form; an unreadable one stays as it is until the next save.
        if (!found)
            ReplaceFile(name, EmptySolutionFileBytes());
        return false;
    }
    if (!read.Present)
        return false;

    if (!RescaleSolution(d, Program.Number.sizeScale, CellFileSizeScale, Program.Number.costScale,
                         CellFileCostScale)) {
        ShowMessageDialog("Unable to load stored task solution:\rData format conversion problem.",
                          DialogKind::Warning, mbOK);
        ClearVelaCallVars();
        return false;
    }

    // A solution of other tables (another task, or an older state of this one) is shown as past.
    TaskTables tables;
    tables.Pieces = BoxGrid->toRows();
    tables.Stock = CntGrid->toRows();
    tables.PieceRowCount = PieceRowCount;
    tables.StockRowCount = StockRowCount;
    const bool belongs = SolutionMatchesTables(d, tables, Program.Number, RangeModeOn());

    ResUtilization = d.Block.ResUtilization;
    SortPartsByLength(d);
    BuildPieceKinds(d, Program.Settings.Ini.LayoutsByMark != 0);
    ResFillControls();
    OpenVelaCallResult(false);
    MarkEndZoneRows(d, d.Block.ResLayRows);
    SolvedTaskStamp = belongs ? TaskStamp(true, false) : QString();
    ColorResults();
    ApplyResultState();
    return true;
}

// ---------------------------------------------------------------------------------------------
// New, open, save as

bool TTasksForm::OpenTask(bool saveFirst, bool newTask)
{
    if (saveFirst && !SaveTask(true, true))
        return false;
    CloseTaskFile();
    const bool opened = newTask ? CreateNamedTask(saveFirst) : OpenChosenTask(saveFirst);
    // Nothing opened: the current task stays, and its file is held again.
    if (!opened)
        TaskDataFile.open(ProgramPath(TaskFileName()), LockedFile::Mode::Read);
    return opened;
}

bool AskAnotherFileName(const QString& takenName)
{
    return ShowMessageDialog("File already exists:\r" + DisplayFileName(takenName) + "\r" +
                                 "Please enter another file name...",
                             DialogKind::Error, mbOKCancel) == mrOk;
}

bool AskNewDataFileName(const QString& caption, const QString& prompt, const QString& currentFolder,
                        const QString& extension, QString& name, const QStringList& companions)
{
    while (true) {
        QString answer;
        if (!toolkit::InputQuery(caption, prompt, answer))
            return false;
        answer = answer.trimmed();
        if (answer.isEmpty())
            return false;
        answer.replace('\\', '/');
        QString folder = FolderPart(answer);
        const QString namePart = answer.mid(answer.lastIndexOf('/') + 1);
        if (!folder.isEmpty()) {
            if (!QDir(folder).exists()) {
                const QString below = currentFolder.isEmpty() ? folder : currentFolder + "/" + folder;
                if (!QDir(below).exists()) {
                    if (ShowMessageDialog("Path does not exist:\r" + DisplayFileName(folder),
                                          DialogKind::Error, mbOKCancel) != mrOk)
                        return false;
                    continue;
                }
                folder = below;
            }
        } else {
            folder = currentFolder;
        }
        const QString path = folder.isEmpty() ? namePart : folder + "/" + namePart;
        name = RelativeFileName(QFileInfo(path).absoluteFilePath(), extension);
        if (const std::string taken = FirstExistingFile(name.toStdString(), companions); !taken.empty()) {
            if (!AskAnotherFileName(Q(taken)))
                return false;
            continue;
        }
        if (HasForbiddenFileChars(namePart)) {
            if (ShowMessageDialog("File name can not contain\rthe following symbols:\r\\ / : * ? \" < > | "
                                  ".\rPlease enter another file name...",
                                  DialogKind::Error, mbOKCancel) != mrOk)
                return false;
            continue;
        }
        return true;
    }
}

bool TTasksForm::CreateNamedTask(bool saveFirst)
{
    QString name;
    if (!AskNewDataFileName(" STVN:  new task creation", "Enter a new task file name",
                            FolderPart(Q(TaskFileName())), ".tsk", name, TaskCompanions))
        return false;
    TaskFileName() = name.toStdString();
    LoadTask();
    if (saveFirst && BoxGrid)
        BoxGrid->setFocus();
    return true;
}

bool TTasksForm::OpenChosenTask(bool saveFirst)
{
    const QString current = Q(TaskFileName());
    toolkit::TFileDialog dialog;
    dialog.Title = "Choose task file to load,  or enter a new task name";
    dialog.Filter = TaskFilter;
    dialog.DefaultExt = "tsk";
    // A name that does not exist yet makes a new task.
    dialog.FileMustExist = false;
    dialog.InitialDir = QFileInfo(Q(ProgramPath(current.toStdString()))).absolutePath();
    dialog.FileName.clear();
    while (true) {
        if (!dialog.ExecuteOpen())
            return false;
        const QString name = RelativeFileName(dialog.FileName, ".tsk");
        if (FileInUse(name.toStdString())) {
            if (FileInUseMessage("Task file:\r" + DisplayFileName(name)))
                return false;
            continue;
        }
        // A new task's name must leave the files of another task alone.
        if (const std::string taken = ExistingTaskFile(name.toStdString());
            !taken.empty() && taken != name.toStdString()) {
            if (!AskAnotherFileName(Q(taken)))
                return false;
            continue;
        }
        const std::string current = TaskFileName();
        TaskFileName() = name.toStdString();
        if (!LoadTask()) {
            TaskFileName() = current;
            return false;
        }
        QWidget* view = LayoutViewWindow();
        if (view && Program.Settings.Ini.ImageAutoOpen && ResUtilization > 0) {
            view->show();
            RedrawLayoutView(1);
        } else if (saveFirst && RunBut) {
            RunBut->setFocus();
        }
        return true;
    }
}

void TTasksForm::SaveTaskAs()
{
    CreateTaskFileControls();
    CloseTaskFile();
    const QString current = Q(TaskFileName());
    const bool defaultTitle = TitleEdit && TitleEdit->text().trimmed() == DefaultTitle().trimmed();
    toolkit::TFileDialog dialog;
    dialog.Title = "Save Task file with a new name";
    dialog.Filter = TaskFilter;
    dialog.DefaultExt = "tsk";
    dialog.OverwritePrompt = true;
    dialog.InitialDir = QFileInfo(Q(ProgramPath(current.toStdString()))).absolutePath();
    dialog.FileName = QFileInfo(current).fileName();
    while (dialog.ExecuteSave()) {
        const QString chosen = RelativeFileName(dialog.FileName, QString());
        const QString name = RelativeFileName(dialog.FileName, ".tsk");
        if (FileInUse(name.toStdString())) {
            if (FileInUseMessage("Task file:\r" + DisplayFileName(name)))
                break;
            continue;
        }
        // The dialog asked before a chosen task file is replaced; any other file of the name
        // belongs to another task.
        if (const std::string taken = ExistingTaskFile(name.toStdString());
            !taken.empty() && !(name == chosen && taken == name.toStdString())) {
            if (!AskAnotherFileName(Q(taken)))
                break;
            continue;
        }
        const std::string previous = TaskFileName();
        const QString title = TitleEdit ? TitleEdit->text() : QString();
        TaskFileName() = name.toStdString();
        NewFileNameCaption();
        if (defaultTitle && TitleEdit)
            TitleEdit->setText(DefaultTitle());
        if (TitleEdit)
            TitleEdit->setToolTip("Current task title (by default - file name)");
        if (SaveTask(false, false))
            return;
        // Not saved: the task keeps its name and title.
        TaskFileName() = previous;
        NewFileNameCaption();
        if (TitleEdit)
            TitleEdit->setText(title);
        break;
    }
    // Cancelled or failed: the current task file is held again.
    TaskDataFile.open(ProgramPath(TaskFileName()), LockedFile::Mode::Read);
}

void TTasksForm::OpenWithMatches()
{
    if (!OpenTask(true, false))
        return;
    TMatchForm* match = Program.MatchForm;
    if (!match)
        return;
    struct ListKind {
        std::vector<std::string> names;
        const char* none;
        const char* cannot;
        std::string& current;
        bool sample;
    };
    ListKind kinds[] = {
        {match->StockNames(), "No any matching Stock files to open listed",
         "Can't open matching Stock file:\r", Program.Settings.Ini.StockFileName, false},
        {match->SampleNames(), "No any matching Sample files to open listed",
         "Can't open matching Sample file:\r", Program.Settings.Ini.SampleFileName, true},
    };
    for (ListKind& kind : kinds) {
        if (kind.names.empty()) {
            ShowMessageDialog(kind.none, DialogKind::Warning, mbOK);
            continue;
        }
        if (Program.StockForm && !(kind.sample ? Program.StockForm->SaveSampl(true, true)
                                               : Program.StockForm->SaveStock(true, true)))
            continue;
        // The list shown lets go of its file first: the first match is usually that very file.
        StockListLoader* lists = Outputs.stockLists;
        if (lists)
            lists->ReleaseList(kind.sample);
        const std::string& first = kind.names.front();
        const std::string path = ProgramPath(first);
        if (!QFileInfo::exists(Q(path)) || FileInUse(path)) {
            ShowMessageDialog(kind.cannot + DisplayFileName(Q(first)), DialogKind::Warning, mbOK);
            if (lists)
                lists->HoldList(kind.sample);
            continue;
        }
        kind.current = first;
        if (lists)
            kind.sample ? lists->LoadSample(first) : lists->LoadStock(first);
    }
}
