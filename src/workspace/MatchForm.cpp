/*
 * Lets the user keep two ordered lists of file names, stock and sample, that belong to the current
 * task, and tests whether a given file is among them. The buttons act on the list of the visible
 * page, found through currentList, and additions by button go through appendName, which turns
 * duplicates down. Owners load the lists with SetMatches and read them back with StockNames,
 * SampleNames or MatchStamp. CheckStock and CheckSampl answer for one file name and warn when it
 * is not listed. While the window is active it also colours the task form's tables like its own
 * lists.
 */
#include "workspace/MatchForm.h"

#include "toolkit/StringGrid.h"
#include "workspace/Messages.h"
#include "workspace/Program.h"
#include "workspace/TasksForm.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Both colours are used twice, for the lists here and for the task's tables in changeEvent, so
// that a table and its list match.
const QColor PieceListColor(0xEA, 0xFF, 0xFF); // 0xFFFFEA as BGR
const QColor StockListColor(0xFF, 0xF0, 0xFD); // 0xFDF0FF as BGR

void SetListColor(QListWidget* list, const QColor& color)
{
    QPalette palette = list->palette();
    // Base is the background role of item views; the other colours of the palette stay as they
    // were.
    palette.setColor(QPalette::Base, color);
    list->setPalette(palette);
}

std::vector<std::string> Names(const QListWidget* list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list->count(); ++i)
        names.push_back(list->item(i)->text().toStdString());
    return names;
}

QString ListText(const QListWidget* list)
{
    QString text;
    for (int i = 0; i < list->count(); ++i)
        text += list->item(i)->text() + "\r\n";
    return text;
}

} // namespace

// Compares as QString so that case is ignored beyond ASCII letters too. Only the text counts: the
// same file written with another path or other separators is a different name.
bool ListHoldsName(const std::vector<std::string>& names, const std::string& name)
{
    const QString wanted = QString::fromStdString(name);
    for (const std::string& n : names)
        if (QString::fromStdString(n).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Registers itself in Program, so other forms can reach it from then on. The lists are created
// without a parent, and addTab hands them over to the tab widget.
TMatchForm::TMatchForm(TProgram& program, QWidget* parent) : QDialog(parent), Program(program)
{
    Program.MatchForm = this;
    setObjectName("MatchForm");
    setWindowTitle("Current Task Matching Material Lists");
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    StockList = new QListWidget;
    StockList->setObjectName("StockList");
    StockList->setToolTip("Define matching Stock Lists / files");
    SamplList = new QListWidget;
    SamplList->setObjectName("SamplList");
    SamplList->setToolTip("Define Matching Sample Lists / files");
    SetListColor(StockList, StockListColor);
    SetListColor(SamplList, PieceListColor);
    // The first tab added becomes the current one, so the window starts on the stock page.
    Pages->addTab(StockList, "   Matching Stock Lists / files   ");
    Pages->addTab(SamplList, "   Matching Sample Lists / files   ");
    layout->addWidget(Pages, 1);

    auto* buttons = new QHBoxLayout;
    // Takes the member pointer by reference, so one call both fills the field and connects the
    // button to its handler.
    auto button = [this, buttons](QPushButton*& b, const char* name, const QString& text,
                                  void (TMatchForm::*click)()) {
        b = new QPushButton(text, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, click);
    };
    button(AddBut, "AddBut", "Add matching file...", &TMatchForm::AddButClick);
    button(CurrBut, "CurrBut", "Add current file", &TMatchForm::CurrButClick);
    button(MoveBut, "MoveBut", "Place file to be first", &TMatchForm::MoveButClick);
    button(RemoveBut, "RemoveBut", "Remove file", &TMatchForm::RemoveButClick);
    CloseBut = new QPushButton("Close", this);
    CloseBut->setObjectName("CloseBut");
    buttons->addWidget(CloseBut);
    connect(CloseBut, &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(buttons);
}

bool TMatchForm::samplePage() const
{
    // Compares the widget rather than a tab index, so reordering the tabs would not break it.
    return Pages->currentWidget() == SamplList;
}

QListWidget* TMatchForm::currentList() const
{
    return samplePage() ? SamplList : StockList;
}

void TMatchForm::ShowSamplePage(bool sample)
{
    Pages->setCurrentWidget(sample ? static_cast<QWidget*>(SamplList) : StockList);
}

// The text depends on the order as well as on the names, so MoveButClick changes it too.
QString TMatchForm::MatchStamp() const
{
    return ListText(StockList) + ListText(SamplList);
}

void TMatchForm::DefaultMatches()
{
    StockList->clear();
    SamplList->clear();
}

std::vector<std::string> TMatchForm::StockNames() const
{
    return Names(StockList);
}

std::vector<std::string> TMatchForm::SampleNames() const
{
    return Names(SamplList);
}

// Replaces both lists and keeps the given order, which matters because the first name has a
// special role. Names are not tested for duplicates here.
void TMatchForm::SetMatches(const std::vector<std::string>& stock, const std::vector<std::string>& sample)
{
    DefaultMatches();
    for (const std::string& name : stock)
        StockList->addItem(QString::fromStdString(name));
    for (const std::string& name : sample)
        SamplList->addItem(QString::fromStdString(name));
}

// Leaves the message to the caller, as the two add buttons word it differently.
bool TMatchForm::appendName(QListWidget* list, const QString& name)
{
    if (ListHoldsName(Names(list), name.toStdString()))
        return false;
    list->addItem(name);
    return true;
}

void TMatchForm::AddButClick()
{
    const bool sample = samplePage();
    const QString current = QString::fromStdString(sample ? Program.Settings.Ini.SampleFileName
                                                          : Program.Settings.Ini.StockFileName);
    toolkit::TFileDialog dialog;
    dialog.Title = sample ? "Choose Sample List to associate with the current task"
                          : "Choose Stock List to associate with the current task";
    dialog.Filter =
        sample ? "STVN piece sample data files *.spl|*.spl" : "STVN material stock data files *.stc|*.stc";
    dialog.DefaultExt = sample ? "spl" : "stc";
    // The dialog opens in the folder of the current file of the same kind.
    dialog.InitialDir = QFileInfo(current).absolutePath();
    if (!dialog.ExecuteOpen())
        return;
    // The dialog's name is converted before the duplicate test, since the list is compared by text
    // and holds relative names.
    const QString name = RelativeFileName(dialog.FileName, sample ? ".spl" : ".stc");
    if (!appendName(currentList(), name))
        ShowMessageDialog("File name is already listed:\r" + DisplayFileName(name), DialogKind::Error,
                          toolkit::mbOK);
}

// Takes the name just as the settings hold it, without a dialog or a conversion.
void TMatchForm::CurrButClick()
{
    const bool sample = samplePage();
    const QString name = QString::fromStdString(sample ? Program.Settings.Ini.SampleFileName
                                                       : Program.Settings.Ini.StockFileName);
    if (!appendName(currentList(), name))
        ShowMessageDialog(QString(sample ? "Current Sample file is already listed:\r"
                                         : "Current Stock file is already listed:\r") +
                              DisplayFileName(name),
                          DialogKind::Error, toolkit::mbOK);
}

// A list widget can have a current row that is not selected, so both are tested. An empty list
// ends in the message and -1 as well.
int TMatchForm::selectedRow(const QString& message) const
{
    const QListWidget* list = currentList();
    if (list->currentRow() < 0 || !list->currentItem() || !list->currentItem()->isSelected()) {
        ShowMessageDialog(message, DialogKind::Error, toolkit::mbOK);
        return -1;
    }
    return list->currentRow();
}

void TMatchForm::MoveButClick()
{
    QListWidget* list = currentList();
    const int row = selectedRow("Select an item to place first");
    // A single name is already first, so nothing happens and no message appears.
    if (row < 0 || list->count() < 2)
        return;
    // takeItem runs before insertItem and passes the item's ownership out, and insertItem gives it
    // back to the list. With A, B, C and row 2, the list is A, B in between and then C, A, B.
    list->insertItem(0, list->takeItem(row));
    list->setCurrentRow(0);
}

void TMatchForm::RemoveButClick()
{
    const int row = selectedRow("Select an item to remove");
    // takeItem only detaches the item, so it has to be deleted here or it would leak. The file
    // itself is not touched.
    if (row >= 0)
        delete currentList()->takeItem(row);
}

bool TMatchForm::CheckStock(const QString& fileName)
{
    return checkListed(StockList, fileName, "Stock");
}

bool TMatchForm::CheckSampl(const QString& fileName)
{
    return checkListed(SamplList, fileName, "Sample");
}

// An empty list sets no restriction, so any file passes. The name must be given in the form the
// lists use, as only its text is compared. The warning blocks nothing by itself; what follows from
// false is up to the caller.
bool TMatchForm::checkListed(const QListWidget* list, const QString& fileName, const QString& kind)
{
    if (list->count() == 0 || ListHoldsName(Names(list), fileName.toStdString()))
        return true;
    ShowMessageDialog("This " + kind + " List is not associated with\ra current task.  Check Material Match.",
                      DialogKind::Warning, toolkit::mbOK);
    return false;
}

void TMatchForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Qt sends this event both when the window gains and when it loses activation, so one handler
    // sets the colours and puts white back.
    if (event->type() != QEvent::ActivationChange)
        return;
    // While the window is active the task's tables take the lists' colours.
    TTasksForm* tasks = Program.TasksForm;
    // The task form may not exist when the event arrives.
    if (!tasks)
        return;
    const bool active = isActiveWindow();
    tasks->ColorTables(active ? PieceListColor : QColor(Qt::white),
                       active ? StockListColor : QColor(Qt::white));
}
