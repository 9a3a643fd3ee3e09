#pragma once

// The progress window of a print job, "Printing progress": it stands over its owner from the
// first page on and closes when the object goes, once the document has been sent. It takes no
// input; while it shows, the program's windows are painted but no user input is handled.

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QWidget;

namespace toolkit {

class PrintProgress {
public:
    explicit PrintProgress(QWidget* owner);
    ~PrintProgress();
    PrintProgress(const PrintProgress&) = delete;
    PrintProgress& operator=(const PrintProgress&) = delete;

    // The page being printed, and how much of the job is done before it (done of total); the
    // first call shows the window.
    void setPage(int page, int done, int total);

private:
    QPointer<QDialog> window_;
    QLabel* text_;
    QProgressBar* bar_;
};

} // namespace toolkit
