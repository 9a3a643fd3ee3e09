#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "toolkit/FileLock.h"
#include "workspace/core/NumberText.h"
#include "workspace/core/Settings.h"

#include <memory>
#include <utility>
#include <vector>

class TTasksForm;
class TStockForm;
class TViewForm;
class TOptForm;
class TMatchForm;
class TTrackForm;
class TSeqNoForm;
class TDemoStatForm;
class TDemoMultiForm;
class TImageReport;
class TAboutForm;

// The running program: its title, the state of its start-up and the windows it created. The
// windows live until the program object ends and are deleted newest first.
class TProgram {
public:
    // arguments: the command line without the program's own name.
    explicit TProgram(QStringList arguments = {});
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // The program object that lives now, or null.
    static TProgram* current();

    QString Title = "Stavrin";
    QString HelpFile = "stvrn.chm";
    QStringList Arguments;

    bool StartupComplete = false;
    bool DeveloperMode = false;
    bool ImageReportFailed = false;
    // The current folder at start, restored at exit (empty until the main window took over).
    QString StartupFolder;

    // The settings in use, and the number format derived from them.
    ::Settings Settings;
    NumberFormat Number;
    // "stvrn.ini", held open while the program runs: the single-instance lock.
    toolkit::LockedFile IniTextFile;

    // Asks the program to end; the main block and the message loop stop.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // Lets pending events run.
    void ProcessMessages();

    // Makes a window owned by the program; windows are kept in the order of their creation.
    template <class Form, class... Args> Form* Create(Args&&... args)
    {
        auto form = std::make_unique<Form>(std::forward<Args>(args)...);
        Form* raw = form.get();
        forms_.push_back(std::move(form));
        return raw;
    }
    const std::vector<std::unique_ptr<QWidget>>& Forms() const { return forms_; }

    // Puts the start-up folder back as the current folder (once).
    void RestoreStartupFolder();

    TTasksForm* TasksForm = nullptr;
    TStockForm* StockForm = nullptr;
    TViewForm* ViewForm = nullptr;
    TOptForm* OptForm = nullptr;
    TMatchForm* MatchForm = nullptr;
    TTrackForm* TrackForm = nullptr;
    TSeqNoForm* SeqNoForm = nullptr;
    TDemoStatForm* DemoStatForm = nullptr;
    TDemoMultiForm* DemoMultiForm = nullptr;
    TImageReport* ImageReport = nullptr;
    TAboutForm* AboutForm = nullptr;

private:
    std::vector<std::unique_ptr<QWidget>> forms_;
    bool terminated_ = false;
};
