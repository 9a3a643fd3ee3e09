/*
 * Runs the modeless settings dialog, whose two pages commit in different ways. Changes on the
 * optimizer page go straight into Program.Settings.Opt and restamp the tasks form, while the
 * format page holds choices back until they are applied or the user leaves the page, closes the
 * dialog or activates another window. showingSettings_ keeps code that fills the controls from
 * writing half-filled values back. A format change must copy the old number format before
 * ApplySettings replaces it, because existing texts are read in the old format and rewritten in
 * the new one, after which the calculated result is cleared.
 */
#include "workspace/OptForm.h"

#include "toolkit/BgrColor.h"
#include "toolkit/Help.h"
#include "toolkit/StringGrid.h"
#include "toolkit/WindowPlace.h"
#include "workspace/GridRows.h"
#include "workspace/Messages.h"
#include "workspace/Program.h"
#include "workspace/StockForm.h"
#include "workspace/TasksForm.h"
#include "workspace/core/SettingsFiles.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using toolkit::mbOK;
using toolkit::mbOKCancel;
using toolkit::mrOk;

namespace {

// Holds 16 characters, enough for the longest mark of 4 groups of 4, so the preview can be cut to
// any permitted length.
const char* MarkSample = "AbCd1234efgh5678";

// Returns the pointer with its own type, so a widget can be created, named and assigned in one
// expression. Without a hint the tooltip is left untouched.
template <class W> W* Named(W* widget, const char* name, const char* hint = nullptr)
{
    widget->setObjectName(name);
    if (hint)
        widget->setToolTip(hint);
    return widget;
}

QSlider* Track(QWidget* parent, const char* name, int min, int max, const char* hint)
{
    auto* t = Named(new QSlider(Qt::Horizontal, parent), name, hint);
    t->setRange(min, max);
    t->setSingleStep(1);
    // Qt's default page step is 10, which would jump across these short ranges; with 1 a click
    // beside the handle moves one position.
    t->setPageStep(1);
    t->setTickPosition(QSlider::TicksBelow);
    return t;
}

// An up-down whose own number field is the read-only edit.
QSpinBox* UpDnWithEdit(QWidget* parent, const char* name, const char* editName, int min, int max, int step,
                       const char* hint, QLineEdit*& edit)
{
    auto* spin = Named(new QSpinBox(parent), name, hint);
    spin->setRange(min, max);
    spin->setSingleStep(step);
    // This is the line edit inside the spin box, which owns it, so the pointer handed back is
    // valid no longer than the spin box. Read-only blocks typing but leaves the arrows working.
    edit = spin->findChild<QLineEdit*>();
    edit->setObjectName(editName);
    edit->setReadOnly(true);
    return spin;
}

// Unlike UpDnWithEdit this does not hand out the inner edit: the format page shows the meaning of
// the number in separate read-only fields beside the spin box.
QSpinBox* UpDn(QWidget* parent, const char* name, int min, int max, const char* hint)
{
    auto* spin = Named(new QSpinBox(parent), name, hint);
    spin->setRange(min, max);
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    spin->findChild<QLineEdit*>()->setReadOnly(true);
    return spin;
}

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name, const char* hint)
{
    auto* e = Named(new QLineEdit(parent), name, hint);
    e->setReadOnly(true);
    return e;
}

void SetEditColor(QLineEdit* edit, const QColor& color)
{
    // Works on a copy of the current palette, so the colours other than the background stay as
    // they are.
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, color);
    edit->setPalette(p);
}

// A trailing question or exclamation mark is how an invalid entry is flagged inside its own text:
// "12?" is marked, "12" is not. The callers colour the field by it.
bool Marked(const QString& text)
{
    return text.endsWith('?') || text.endsWith('!');
}

std::string Std(const QString& s)
{
    return s.toStdString();
}

// A size or cost text at a new accuracy; text that does not read stays.
QString ConvertText(const NumberFormat& oldNf, int oldAccuracy, const NumberFormat& newNf, int newAccuracy,
                    const QString& text)
{
    int code = ParseEmpty;
    // The number comes back as an integer in units of the old accuracy. The division below is done
    // in double to keep the fraction: if the old scale is 100, a parsed 1250 is formatted as 12.5.
    int v = ParseFixed(oldNf, TrimBlanks(Std(text)), oldAccuracy, NoValue, code, true);
    if (!ParsedOk(code))
        return text;
    return QString::fromStdString(FormatFixed(newNf, newAccuracy, double(v) / AccuracyScale(oldAccuracy)));
}

// The text of 10^-d with d decimals.
QString DecimalStep(int d)
{
    // For d = 3 this joins "0.", two zeros and "1" to "0.001"; for d = 1 no zeros are inserted and
    // the result is "0.1".
    return d <= 0 ? QString("1") : "0." + QString(d - 1, '0') + "1";
}

} // namespace

// Registers the dialog in the program, builds both pages and fills them last, since ShowSettings
// touches controls of both. The program is held by reference and must outlive the dialog.
TOptForm::TOptForm(TProgram& program, QWidget* parent) : QDialog(parent), Program(program)
{
    program.OptForm = this;
    setObjectName("OptForm");
    setWindowTitle(Program.Title + "  -  Settings");
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    SettingPages = Named(new QTabWidget(this), "SettingPages");
    auto* optPage = Named(new QWidget(SettingPages), "OptimizerPage");
    auto* formatPage = Named(new QWidget(SettingPages), "FormatPage");
    SettingPages->addTab(optPage, "Optimizer");
    SettingPages->addTab(formatPage, "Format");
    layout->addWidget(SettingPages);
    toolkit::SetHelpContext(this, HelpContext());
    // The help topic depends on the visible tab, so it is set again at every page change.
    connect(SettingPages, &QTabWidget::currentChanged, this,
            [this] { toolkit::SetHelpContext(this, HelpContext()); });
    BuildOptimizerPage(optPage);
    BuildFormatPage(formatPage);
    CloseButton = Named(new QPushButton("&Close", this), "CloseButton");
    CloseButton->setAutoDefault(false);
    layout->addWidget(CloseButton, 0, Qt::AlignRight);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // The signal reports just the new index, so lastPage_ remembers the page being left. Leaving
    // the Format page (index 1) for another one offers to apply its open changes.
    connect(SettingPages, &QTabWidget::currentChanged, this, [this](int index) {
        if (lastPage_ == 1 && index != 1)
            CheckFormatChanges();
        lastPage_ = index;
    });

    // The limit must be in force before ShowSettings, because a spin box clamps what it is given:
    // a stored 6 would be shown as 4.
    MarkLthUpDn->setMaximum(4);
    ShowSettings();
}

void TOptForm::BuildOptimizerPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    int row = 0;
    // Places a label and its control in one row and moves on. It shares row by reference with the
    // lines that place check boxes across both columns, so the order of calls is the order on the
    // page.
    auto add = [&](const char* label, QWidget* w, const char* labelHint = nullptr) {
        auto* l = new QLabel(label, page);
        if (labelHint)
            l->setToolTip(labelHint);
        grid->addWidget(l, row, 0);
        grid->addWidget(w, row, 1);
        ++row;
    };
    CostCheck = Named(new QCheckBox("Cost Optimization Mode", page), "CostCheck",
                      "Switch to Cost instead of Waste optimization mode");
    grid->addWidget(CostCheck, row++, 0, 1, 2);
    LastCheck = Named(new QCheckBox("Ignore Last Stock", page), "LastCheck",
                      "Exclude last half-empty stock item from optimization goal");
    grid->addWidget(LastCheck, row++, 0, 1, 2);
    PowerTrack = Track(page, "PowerTrack", 0, 10, "Increases optimizer search intensity & run time");
    add("Optimizer Intensity", PowerTrack);
    LayMinTrack = Track(page, "LayMinTrack", 0, 3, "Factor to take layout variety into account");
    add("Lower Layout Number", LayMinTrack);
    LthMinTrack = Track(page, "LthMinTrack", -5, 5, "Factor to take stock lengths used into account");
    add("Shorter/Longer Stocks", LthMinTrack, "Prefer to use shorter (-) or longer (+) stocks ");
    TypeUpDn = UpDnWithEdit(page, "TypeUpDn", "TypeEdit", 0, 10, 1,
                            "Max. number of different stock types (sizes) to use", TypeEdit);
    add("Max. Different Stocks", TypeUpDn);
    KindUpDn = UpDnWithEdit(page, "KindUpDn", "KindEdit", 0, 100, 1,
                            "Max. number of different piece kinds (sizes) in any layout", KindEdit);
    add("Max. Different Pieces", KindUpDn);
    PieceUpDn = UpDnWithEdit(page, "PieceUpDn", "PieceEdit", 0, 100, 1, "Max. number of pieces in any layout",
                             PieceEdit);
    add("Max. Pieces in Layout", PieceUpDn);
    BundleUpDn =
        UpDnWithEdit(page, "BundleUpDn", "BundleEdit", 0, 50, 1, "Stock/Cut unit quantity", BundleEdit);
    add("Stock / Cut Bundle", BundleUpDn);
    ReusEdit = Named(new QLineEdit(page), "ReusEdit", "..for offcuts to get back to the Stock Inventory");
    add("Min. Reusable Length", ReusEdit);
    ReusabUpDn = UpDnWithEdit(page, "ReusabUpDn", "ReusabEdit", 0, 98, 2,
                              "Value of the reusable offcuts with respect to regular stocks", ReusabEdit);
    // Stays disabled until ReusEditChanged has looked at the minimum reusable length.
    ReusabUpDn->setEnabled(false);
    add("Offcut Reusability %", ReusabUpDn);
    BBEdit = Named(new QLineEdit(page), "BBEdit", "Item to Item gap");
    add("Saw Blade Thickness", BBEdit, "Saw kerf ");
    BWEdit = Named(new QLineEdit(page), "BWEdit", "Items to End gap");
    add("Gripping / End-zone  ", BWEdit, "Technological End-zone length");
    GripCheck =
        Named(new QCheckBox("Non-usable End-zone", page), "GripCheck", "Damaged gripping or trim losses");
    grid->addWidget(GripCheck, row++, 0, 1, 2);
    KeepRadio = Named(new QRadioButton("Keep current settings", page), "KeepRadio",
                      "Keep active setting when changing a task ");
    TaskRadio = Named(new QRadioButton("Load task specific", page), "TaskRadio",
                      "Load specific settings saved with a task (default)");
    auto* keepGroup = new QButtonGroup(page);
    keepGroup->addButton(KeepRadio);
    keepGroup->addButton(TaskRadio);
    grid->addWidget(KeepRadio, row, 0);
    grid->addWidget(TaskRadio, row++, 1);
    DefltButton =
        Named(new QPushButton("&Defaults", page), "DefltButton", "Activate default optimizer settings");
    DefltButton->setAutoDefault(false);
    grid->addWidget(DefltButton, row++, 0, 1, 2);

    // Connected after all the controls exist, because OptChanged reads the whole page through
    // OptSettings, and a signal during construction would reach controls not yet created.
    for (QCheckBox* c : {CostCheck, LastCheck, GripCheck})
        connect(c, &QCheckBox::toggled, this, [this] { OptChanged(); });
    connect(LastCheck, &QCheckBox::toggled, this, [this] { IgnoreLastHints(); });
    for (QSlider* t : {PowerTrack, LayMinTrack, LthMinTrack})
        connect(t, &QSlider::valueChanged, this, [this] { OptChanged(); });
    for (QSpinBox* s : {TypeUpDn, KindUpDn, PieceUpDn, BundleUpDn, ReusabUpDn})
        connect(s, &QSpinBox::valueChanged, this, [this] { OptChanged(); });
    // One connection serves both radio buttons: they form an exclusive group, so choosing
    // TaskRadio also toggles KeepRadio off.
    connect(KeepRadio, &QRadioButton::toggled, this, [this] {
        if (!showingSettings_)
            Program.Settings.Ini.KeepCurrentSettings = KeepRadio->isChecked();
    });
    // Typing here updates the state of the reusability field but stores nothing. The three length
    // texts reach the settings later, when an edit is validated, when another control changes, or
    // through TakeLengthEdits.
    connect(ReusEdit, &QLineEdit::textChanged, this, [this] { ReusEditChanged(); });
    connect(DefltButton, &QPushButton::clicked, this, [this] { DefaultOptSet(); });
    // The filter supplies Enter navigation for these fields, and for the three length edits also
    // Escape, colouring and validation on leaving.
    for (QWidget* w : std::initializer_list<QWidget*>{ReusEdit, BBEdit, BWEdit, TypeEdit, KindEdit, PieceEdit,
                                                      BundleEdit, ReusabEdit})
        w->installEventFilter(this);
}

// Builds controls whose handlers update previews and pending values without touching the stored
// format. Committing is left to ApplyFormatChanges.
void TOptForm::BuildFormatPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    int row = 0;

    grid->addWidget(new QLabel("Mark length", page), row, 0);
    MarkLthUpDn = UpDn(page, "MarkLthUpDn", 1, 4, "Max = 8  is recommended");
    MarkLthEdit = ReadOnlyEdit(page, "MarkLthEdit", "Mark length max");
    MarkDisplayEdit = ReadOnlyEdit(page, "MarkDisplayEdit", "Mark display example");
    grid->addWidget(MarkLthUpDn, row, 1);
    grid->addWidget(MarkLthEdit, row, 2);
    grid->addWidget(MarkDisplayEdit, row++, 3);

    grid->addWidget(new QLabel("Cost format / max", page), row, 0);
    CostDecimUpDn = UpDn(page, "CostDecimUpDn", 0, 3, "Limit for stock pieces total cost");
    CostDisplayEdit = ReadOnlyEdit(page, "CostDisplayEdit", "Limit for stock pieces total cost");
    grid->addWidget(CostDecimUpDn, row, 1);
    grid->addWidget(CostDisplayEdit, row++, 2, 1, 2);

    DecimRadio = Named(new QRadioButton("Decimals to ...", page), "DecimRadio", "Metric format ");
    FractRadio = Named(new QRadioButton("Fractions to ...", page), "FractRadio", "Imperial  format");
    // Radio buttons with the same parent exclude one another by default. Separate button groups
    // keep the three pairs on this page independent, so choosing Feet does not uncheck Fractions.
    auto* sizeGroup = new QButtonGroup(page);
    sizeGroup->addButton(DecimRadio);
    sizeGroup->addButton(FractRadio);
    DecimUpDn = UpDn(page, "DecimUpDn", 0, 6, "Decimal accuracy");
    DecimEdit = ReadOnlyEdit(page, "DecimEdit", "Decimal accuracy");
    FractUpDn = UpDn(page, "FractUpDn", 1, 8, "Fractional accuracy");
    FractEdit = ReadOnlyEdit(page, "FractEdit", "Fractional accuracy");
    grid->addWidget(DecimRadio, row, 0);
    grid->addWidget(DecimUpDn, row, 1);
    grid->addWidget(DecimEdit, row++, 2);
    grid->addWidget(FractRadio, row, 0);
    grid->addWidget(FractUpDn, row, 1);
    grid->addWidget(FractEdit, row++, 2);
    grid->addWidget(new QLabel("Size format / max", page), row, 0);
    DisplayEdit = ReadOnlyEdit(page, "DisplayEdit", "Limit for stock/cut pieces total size");
    grid->addWidget(DisplayEdit, row++, 1, 1, 3);

    FeetRadio = Named(new QRadioButton("Feet", page), "FeetRadio", "Feet and inches");
    InchRadio = Named(new QRadioButton("Inches", page), "InchRadio", "Inches only");
    auto* feetGroup = new QButtonGroup(page);
    feetGroup->addButton(FeetRadio);
    feetGroup->addButton(InchRadio);
    MaxSepRadio = Named(new QRadioButton("Complete", page), "MaxSepRadio", "Full fractional notation");
    MinSepRadio = Named(new QRadioButton("Brief", page), "MinSepRadio", "Short fractional notation");
    auto* sepGroup = new QButtonGroup(page);
    sepGroup->addButton(MaxSepRadio);
    sepGroup->addButton(MinSepRadio);
    grid->addWidget(FeetRadio, row, 0);
    grid->addWidget(InchRadio, row, 1);
    grid->addWidget(MaxSepRadio, row, 2);
    grid->addWidget(MinSepRadio, row++, 3);

    HeaderCheck = Named(new QCheckBox("Import Header", page), "HeaderCheck",
                        "Check to skip the first Header line in piece/stock import file");
    ColumnsButton = Named(new QPushButton("Column order", page), "ColumnsButton",
                          "Column reordering in the import data file");
    ColumnsButton->setAutoDefault(false);
    grid->addWidget(HeaderCheck, row, 0);
    grid->addWidget(ColumnsButton, row++, 1);
    const char* sepHint = "Piece/Stock import file data separator";
    // The numbers in the names are the codes used by SeparatorCode. There is no box for 3, which
    // is the sum of space (1) and tabulator (2).
    Sep1Check = Named(new QCheckBox("Space (   )", page), "Sep1Check", sepHint);
    Sep2Check = Named(new QCheckBox("Tabulator", page), "Sep2Check", sepHint);
    Sep4Check = Named(new QCheckBox("Comma ( , )", page), "Sep4Check", sepHint);
    Sep5Check = Named(new QCheckBox("Semicolon ( ; )", page), "Sep5Check", sepHint);
    grid->addWidget(Sep1Check, row, 0);
    grid->addWidget(Sep2Check, row, 1);
    grid->addWidget(Sep4Check, row, 2);
    grid->addWidget(Sep5Check, row++, 3);
    CostColCheck = Named(new QCheckBox("Cost in layout printing / exporting", page), "CostColCheck",
                         "Check to include Cost column in layout export and printing");
    grid->addWidget(CostColCheck, row++, 0, 1, 4);
    ApplyButton = Named(new QPushButton("&Apply", page), "ApplyButton", "Apply format settings chosen above");
    CurrentButton =
        Named(new QPushButton("&Restore", page), "CurrentButton", "Restore current format settings");
    DefFormatButton =
        Named(new QPushButton("&Defaults", page), "DefFormatButton", "Restore default format settings");
    for (QPushButton* b : {ApplyButton, CurrentButton, DefFormatButton})
        b->setAutoDefault(false);
    grid->addWidget(ApplyButton, row, 0);
    grid->addWidget(CurrentButton, row, 1);
    grid->addWidget(DefFormatButton, row++, 2);

    ColumnsPopup = Named(new QMenu(this), "ColumnsPopup");
    const char* pieceItems[6] = {"     0)   Size     Q'ty    [Mark]   (default)",
                                 "     1)   Size     Mark    Q'ty",
                                 "     2)   Q'ty     Size    [Mark]",
                                 "     3)   Q'ty     Mark    Size",
                                 "     4)   Mark    Size      Q'ty",
                                 "     5)   Mark    Q'ty     Size"};
    const char* stockItems[6] = {"     0)   Size     Max    [Cost]   (default)",
                                 "     1)   Size     Cost     Max",
                                 "     2)   Max     Size    [Cost]",
                                 "     3)   Max     Cost    Size",
                                 "     4)   Cost     Size     Max",
                                 "     5)   Cost     Max     Size"};
    // Adds a disabled title row and six exclusive choices to the menu. The actions and pending
    // pointers refer to members of the form, so they are still valid when a choice is made long
    // after this call.
    auto addGroup = [this](const char* title, const char* items[6], QAction** actions, const char* prefix,
                           int* pending) {
        ColumnsPopup->addAction(title)->setEnabled(false);
        auto* group = new QActionGroup(ColumnsPopup);
        group->setExclusive(true);
        for (int i = 0; i < 6; ++i) {
            actions[i] = ColumnsPopup->addAction(items[i]);
            actions[i]->setObjectName(QString(prefix) + QString::number(i));
            actions[i]->setCheckable(true);
            group->addAction(actions[i]);
            // triggered fires on a user's choice but not on setChecked, so RestoreFormatSwitches
            // has to set the pending order itself when it checks an action.
            connect(actions[i], &QAction::triggered, this, [pending, i] { *pending = i; });
        }
    };
    addGroup("Piece import - data column order:", pieceItems, PieceColPop, "PieceColPop",
             &PendingPieceColumnOrder);
    ColumnsPopup->addSeparator();
    addGroup("Stock import - data column order:", stockItems, StockColPop, "StockColPop",
             &PendingStockColumnOrder);

    connect(ColumnsButton, &QPushButton::clicked, this,
            [this] { ColumnsPopup->popup(ColumnsButton->mapToGlobal(QPoint(0, ColumnsButton->height()))); });
    connect(MarkLthUpDn, &QSpinBox::valueChanged, this, [this] { MarkFormatNewStateLook(); });
    connect(CostDecimUpDn, &QSpinBox::valueChanged, this, [this] { CostFormatNewStateLook(); });
    // The first argument rereads the accuracy, the second updates which controls are enabled. A
    // new number cannot change the chosen notation, so the second is false here.
    for (QSpinBox* s : {DecimUpDn, FractUpDn})
        connect(s, &QSpinBox::valueChanged, this, [this] { SizeFormatNewStateLook(true, false); });
    // clicked fires once for the user's choice, whereas toggled would also fire for the button
    // that goes off and for changes made by code.
    for (QRadioButton* r : {DecimRadio, FractRadio})
        connect(r, &QRadioButton::clicked, this, [this] { SizeFormatNewStateLook(true, true); });
    for (QRadioButton* r : {FeetRadio, InchRadio, MaxSepRadio, MinSepRadio})
        connect(r, &QRadioButton::clicked, this, [this] { SizeFormatNewStateLook(false, false); });
    // Using clicked lets ImpColSepsNewState change the other boxes without calling itself again.
    for (QCheckBox* c : {Sep1Check, Sep2Check, Sep4Check, Sep5Check})
        connect(c, &QCheckBox::clicked, this, [this, c] { ImpColSepsNewState(c); });
    connect(ApplyButton, &QPushButton::clicked, this, [this] { ApplyFormatChanges(); });
    connect(CurrentButton, &QPushButton::clicked, this,
            [this] { RestoreFormatSwitches(Program.Settings.Ini.Format); });
    // The defaults go into a local object and from there into the controls. Stored settings change
    // when the user applies them, not here.
    connect(DefFormatButton, &QPushButton::clicked, this, [this] {
        FormatSettings defaults;
        ::DefaultFormatSet(defaults);
        RestoreFormatSwitches(defaults);
        // RestoreFormatSwitches sets FractUpDn just for a negative size accuracy, so decimal
        // defaults would leave the old fraction step in place. The text comes second, because a
        // changed value makes SizeFormatNewStateLook rewrite FractEdit.
        FractUpDn->setValue(5);
        FractEdit->setText("1/32\"");
    });
    // These read-only displays get the filter so that arrow keys pressed in them can step the
    // matching spin box.
    for (QWidget* w : std::initializer_list<QWidget*>{MarkLthEdit, MarkDisplayEdit, CostDisplayEdit,
                                                      DecimEdit, FractEdit, DisplayEdit})
        w->installEventFilter(this);
}

int TOptForm::HelpContext() const
{
    // Index 1 is the Format page; the tabs are added in that order in the constructor.
    return SettingPages->currentIndex() == 1 ? 5 : 13;
}

// ---------------------------------------------------------------------------------------------
// Optimizer page

void TOptForm::ShowSettings()
{
    const Settings& s = Program.Settings;
    ShowOptSettings(s.Opt);
    // ShowOptSettings has already lowered the flag on its way out, so it is raised again.
    // Otherwise checking the radio buttons would write to the settings being shown.
    showingSettings_ = true;
    KeepRadio->setChecked(s.Ini.KeepCurrentSettings);
    TaskRadio->setChecked(!s.Ini.KeepCurrentSettings);
    showingSettings_ = false;
    RestoreFormatSwitches(s.Ini.Format);
    MarkCellWidths(s.Ini.Format.MarkLengthQuads);
    IgnoreLastHints();
}

void TOptForm::ShowOptSettings(const OptimizerSettings& o)
{
    // Each setter below can emit a change signal. Without the flag the first one would store the
    // whole page while the remaining controls still show old values, overwriting the settings that
    // are being loaded.
    showingSettings_ = true;
    CostCheck->setChecked(o.CostCheck);
    LastCheck->setChecked(o.LastCheck);
    PowerTrack->setValue(o.PowerTrack);
    LayMinTrack->setValue(o.LayMinTrack);
    LthMinTrack->setValue(o.LthMinTrack);
    TypeUpDn->setValue(o.TypeUpDn);
    KindUpDn->setValue(o.KindUpDn);
    PieceUpDn->setValue(o.PieceUpDn);
    BundleUpDn->setValue(o.BundleUpDn);
    ReusEdit->setText(QString::fromStdString(o.ReusEdit));
    ReusabUpDn->setValue(o.ReusabUpDn);
    BBEdit->setText(QString::fromStdString(o.BBEdit));
    BWEdit->setText(QString::fromStdString(o.BWEdit));
    GripCheck->setChecked(o.GripCheck);
    TTasksForm* tasks = Program.TasksForm;
    // A text stored with its mark gets the invalid colour again. Without the tasks form, which
    // supplies that colour, the fields are white.
    for (QLineEdit* e : {ReusEdit, BBEdit, BWEdit})
        SetEditColor(e, Marked(e->text()) && tasks ? tasks->InvalidCellColor : QColor(Qt::white));
    showingSettings_ = false;
    // Called directly because setText emits nothing when the text is unchanged, and the enabled
    // state must still be brought up to date.
    ReusEditChanged();
}

// Takes a complete snapshot of the page. Length texts are trimmed but not checked, so marked or
// unreadable entries are included as they stand.
OptimizerSettings TOptForm::OptSettings() const
{
    OptimizerSettings o;
    o.CostCheck = CostCheck->isChecked();
    o.LastCheck = LastCheck->isChecked();
    o.PowerTrack = PowerTrack->value();
    o.LayMinTrack = LayMinTrack->value();
    o.LthMinTrack = LthMinTrack->value();
    o.TypeUpDn = TypeUpDn->value();
    o.KindUpDn = KindUpDn->value();
    o.PieceUpDn = PieceUpDn->value();
    o.BundleUpDn = BundleUpDn->value();
    o.ReusEdit = TrimBlanks(Std(ReusEdit->text()));
    o.ReusabUpDn = ReusabUpDn->value();
    o.BBEdit = TrimBlanks(Std(BBEdit->text()));
    o.BWEdit = TrimBlanks(Std(BWEdit->text()));
    o.GripCheck = GripCheck->isChecked();
    // No control on this page holds RangeMode. It is carried over from the stored settings, or
    // storing the snapshot would reset it.
    o.RangeMode = Program.Settings.Opt.RangeMode;
    return o;
}

// Common handler for the optimizer controls: replaces the stored settings with a full snapshot and
// has the tasks form updated. It does nothing while code is filling the page.
void TOptForm::OptChanged()
{
    if (showingSettings_)
        return;
    Program.Settings.Opt = OptSettings();
    Restamp();
}

void TOptForm::Restamp()
{
    // The dialog can exist without a tasks form, so there may be nothing to stamp or colour.
    if (TTasksForm* tasks = Program.TasksForm) {
        tasks->OptStamp();
        tasks->ColorResults();
    }
}

// Takes over length texts that were typed but not yet left, without validating or recolouring
// them.
void TOptForm::TakeLengthEdits()
{
    const OptimizerSettings shown = OptSettings();
    OptimizerSettings& o = Program.Settings.Opt;
    // Compares trimmed texts, so added blanks at the ends are no change, and equal texts cause no
    // restamp.
    if (o.ReusEdit == shown.ReusEdit && o.BBEdit == shown.BBEdit && o.BWEdit == shown.BWEdit)
        return;
    o.ReusEdit = shown.ReusEdit;
    o.BBEdit = shown.BBEdit;
    o.BWEdit = shown.BWEdit;
    Restamp();
}

void TOptForm::ReusEditChanged()
{
    int code = ParseEmpty;
    int v =
        ParseFixed(Program.Number, Std(ReusEdit->text()), Program.Number.sizeAccuracy, NoValue, code, true);
    // A minimum length of zero makes the reusability percentage pointless, so that field is
    // disabled and greyed. Unreadable text does not count as zero and leaves it enabled.
    bool zero = ParsedOk(code) && v == 0;
    ReusabUpDn->setEnabled(!zero);
    SetEditColor(ReusabEdit, zero ? palette().color(QPalette::Button) : QColor(Qt::white));
}

// Checks one length edit, colours it and stores the page even when the entry is invalid, so
// settings and screen agree. Returns 0 for a valid entry; callers treat 1 as a demand to keep the
// focus in the edit.
int TOptForm::OptValidEdit(QLineEdit* edit)
{
    TTasksForm* tasks = Program.TasksForm;
    // The tasks form's flag silences the messages of a single check; OptValidEditsAll lowers it to
    // report once for all edits. Without a tasks form the messages stay on.
    bool messages = !tasks || tasks->CellValidationMessages;
    const NumberFormat& nf = Program.Number;
    int result = ValidateEditValue(*edit, nf, nf.sizeAccuracy, 0, FixedLimit, messages);
    QColor invalid = tasks ? tasks->InvalidCellColor : QColor(0xFF, 0xCC, 0xCC);
    SetEditColor(edit, result == 0 ? QColor(Qt::white) : invalid);
    OptChanged();
    return result;
}

void TOptForm::LengthEditLeft(QLineEdit* edit)
{
    int result = OptValidEdit(edit);
    // Done on leaving rather than while typing, because the first character of "0.5" already reads
    // as zero and would wipe the percentage. Setting the value stores it through the spin box's
    // own signal.
    if (edit == ReusEdit) {
        int code = ParseEmpty;
        int v =
            ParseFixed(Program.Number, Std(edit->text()), Program.Number.sizeAccuracy, NoValue, code, false);
        if (ParsedOk(code) && v == 0)
            ReusabUpDn->setValue(0);
    }
    // The focus is still moving while this runs, so taking it back waits for the next turn of the
    // event loop. With the edit as context the call is dropped if the edit is destroyed first.
    if (result == 1)
        QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
}

// First checks the edit being typed in, with messages on, and stops if it demands the focus.
// Otherwise it checks all three silently and shows one summary. EditHeldFocus tells closeEvent
// which of the two failures occurred.
bool TOptForm::OptValidEditsAll()
{
    EditHeldFocus = false;
    QWidget* focus = QApplication::focusWidget();
    for (QLineEdit* e : {ReusEdit, BBEdit, BWEdit}) {
        if (focus != e)
            continue;
        if (OptValidEdit(e) == 1) {
            e->setFocus();
            EditHeldFocus = true;
            return false;
        }
    }
    TTasksForm* tasks = Program.TasksForm;
    // Silences the single checks, so three bad entries give one message instead of three.
    if (tasks)
        tasks->CellValidationMessages = false;
    bool ok = true;
    // The check stands before "&& ok" so that it runs for every edit. The other way round, the
    // first failure would leave the later edits unchecked and uncoloured. During start-up the loop
    // is skipped and the result stays true.
    if (Program.StartupComplete)
        for (QLineEdit* e : {ReusEdit, BBEdit, BWEdit})
            ok = OptValidEdit(e) == 0 && ok;
    OptChanged();
    if (!ok)
        ShowMessageDialog("Optimizer Settings data\rare not quite correct", DialogKind::Error, mbOK);
    // Raised after the summary box has closed, so checks made while it is open stay silent too.
    if (tasks)
        tasks->CellValidationMessages = true;
    return ok;
}

// Loads default optimizer settings and returns to task specific loading. The leading :: is needed
// because the free function that supplies the defaults has the same name as this method.
void TOptForm::DefaultOptSet()
{
    KeepRadio->setChecked(false);
    TaskRadio->setChecked(true);
    Program.Settings.Ini.KeepCurrentSettings = false;
    ::DefaultOptSet(Program.Settings.Opt);
    if (Program.TasksForm)
        Program.TasksForm->ShowRangeDisplay(false);
    // The page is filled with write-back suppressed, so the single OptChanged after it stores and
    // restamps once instead of once per control.
    ShowOptSettings(Program.Settings.Opt);
    OptChanged();
}

void TOptForm::IgnoreLastHints()
{
    TTasksForm* tasks = Program.TasksForm;
    // The constructor gets here through ShowSettings, possibly before a tasks form exists; there
    // are no fields to describe then.
    if (!tasks)
        return;
    QString suffix = LastCheck->isChecked() ? " (without Last Stock)" : "";
    // The base texts are kept here and the tooltips rebuilt from them, so repeated toggling does
    // not pile up suffixes.
    const std::pair<QWidget*, const char*> hints[] = {
        {tasks->UtilEd, "Used stock length utilization"},
        {tasks->WastEd, "Used stock length wastage"},
        {tasks->LengthEd, "Used stock total length"},
        {tasks->CostEd, "Used stock total cost"},
        {tasks->LaySumEd, "Amount of saw cuts in different layouts"},
        {tasks->SawCutsLab, "Amount of saw cuts in different layouts"}};
    for (const auto& [w, hint] : hints)
        if (w)
            w->setToolTip(hint + suffix);
}

namespace {

// Swallows every hint while hints are off.
class HintBlocker : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true ends delivery of a tooltip request; other events pass through unchanged.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

} // namespace

void TOptForm::FormsShowHints(bool on)
{
    // The pointer is also the state: non-null means hints are off. Asking twice for the same state
    // therefore installs no second filter and removes nothing twice. The filter sits on the
    // application, so it covers all its windows.
    static HintBlocker* blocker = nullptr;
    if (!on && !blocker) {
        blocker = new HintBlocker(qApp);
        qApp->installEventFilter(blocker);
    } else if (on && blocker) {
        qApp->removeEventFilter(blocker);
        delete blocker;
        blocker = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Format page

int TOptForm::SeparatorCode(bool space, bool tab, bool comma, bool semicolon)
{
    // Adds the codes of the checked boxes: space with tabulator gives 1 + 2 = 3, comma with
    // semicolon 4 + 5 = 9. No box at all also counts as 3, and any other sum above 5 becomes 9.
    int code = (space ? 1 : 0) + (tab ? 2 : 0) + (comma ? 4 : 0) + (semicolon ? 5 : 0);
    if (code == 0)
        return 3;
    return code > 5 ? 9 : code;
}

void TOptForm::SetSeparatorChecks(int code)
{
    // Reverses SeparatorCode. Code 0 is shown like 3, as space and tabulator, and codes from 6 up
    // are shown as comma and semicolon.
    bool space = code == 0 || code == 3 || code == 1;
    bool tab = code == 0 || code == 3 || code == 2;
    bool comma = code == 4 || code >= 6;
    bool semicolon = code == 5 || code >= 6;
    Sep1Check->setChecked(space);
    Sep2Check->setChecked(tab);
    Sep4Check->setChecked(comma);
    Sep5Check->setChecked(semicolon);
}

// Keeps blank separators and punctuation apart, since the sums would be ambiguous: space with
// comma gives 5, the code of semicolon alone. Checking one pair clears the other, and emptying a
// pair checks both boxes of the other, so at least one stays on. Unchecking the last of comma and
// semicolon gives code 3.
void TOptForm::ImpColSepsNewState(QCheckBox* clicked)
{
    if (clicked == Sep1Check || clicked == Sep2Check) {
        bool none = !Sep1Check->isChecked() && !Sep2Check->isChecked();
        Sep4Check->setChecked(none);
        Sep5Check->setChecked(none);
    } else {
        bool none = !Sep4Check->isChecked() && !Sep5Check->isChecked();
        Sep1Check->setChecked(none);
        Sep2Check->setChecked(none);
    }
    PendingSeparatorCode = SeparatorCode(Sep1Check->isChecked(), Sep2Check->isChecked(),
                                         Sep4Check->isChecked(), Sep5Check->isChecked());
}

// Shows a given format in the controls and pending values without storing it. It serves the stored
// settings and the defaults alike, and throws away choices not yet applied.
void TOptForm::RestoreFormatSwitches(const FormatSettings& f)
{
    MarkLthUpDn->setValue(f.MarkLengthQuads);
    CostDecimUpDn->setValue(f.CostAccuracy);
    // The sign selects the notation: -5 means fractions with FractUpDn at 5, while 2 means
    // decimals with DecimUpDn at 2. The spin box of the other notation keeps its value.
    if (f.SizeAccuracy < 0) {
        FractRadio->setChecked(true);
        FractUpDn->setValue(-f.SizeAccuracy);
    } else {
        DecimRadio->setChecked(true);
        DecimUpDn->setValue(f.SizeAccuracy);
    }
    FeetRadio->setChecked(f.FeetFormat);
    InchRadio->setChecked(!f.FeetFormat);
    MaxSepRadio->setChecked(f.FullFractionFormat);
    MinSepRadio->setChecked(!f.FullFractionFormat);
    HeaderCheck->setChecked(f.ImportHeaderLine != 0);
    CostColCheck->setChecked(f.CostColumnOn);
    // The orders index arrays of six actions, so a stored value outside 0 to 5 is brought into
    // range before it is used.
    PendingPieceColumnOrder = std::clamp(f.PieceColumnOrder, 0, 5);
    PendingStockColumnOrder = std::clamp(f.StockColumnOrder, 0, 5);
    PieceColPop[PendingPieceColumnOrder]->setChecked(true);
    StockColPop[PendingStockColumnOrder]->setChecked(true);
    SetSeparatorChecks(f.ImportSeparatorCode);
    PendingSeparatorCode = SeparatorCode(Sep1Check->isChecked(), Sep2Check->isChecked(),
                                         Sep4Check->isChecked(), Sep5Check->isChecked());
    // The previews are refreshed directly, because a spin box set to the value it already has
    // emits nothing and radio buttons set by code emit no clicked signal.
    MarkFormatNewStateLook();
    CostFormatNewStateLook();
    SizeFormatNewStateLook(true, true);
}

void TOptForm::MarkFormatNewStateLook()
{
    // The setting counts groups of four characters: 3 gives a maximum of 12 and the sample
    // "AbCd1234efgh".
    int quads = MarkLthUpDn->value();
    MarkLthEdit->setText(QString::number(4 * quads));
    MarkDisplayEdit->setText(QString(MarkSample).left(4 * quads));
}

// Takes over the pending cost accuracy and shows the largest amount it allows. The limit is a
// fixed count of smallest units, so more decimals mean a smaller maximum: a scale of 100 turns
// 2000000001 into 20000000.01.
void TOptForm::CostFormatNewStateLook()
{
    int d = CostDecimUpDn->value();
    PendingCostAccuracy = d;
    CostDisplayEdit->setText(
        QString::fromStdString(FormatFixed(Program.Number, d, 2000000001.0 / AccuracyScale(d))));
}

// Feet and brief notation have no pending member; the radio buttons themselves hold the choice
// until it is applied.
bool TOptForm::ReadPendingFeet() const
{
    return FeetRadio->isChecked();
}

bool TOptForm::ReadPendingFull() const
{
    return MaxSepRadio->isChecked();
}

// Refreshes the size examples. readControls also takes the accuracy into PendingSizeAccuracy, and
// setEnabled adapts the controls to the chosen notation; callers ask for the parts their event can
// affect.
void TOptForm::SizeFormatNewStateLook(bool readControls, bool setEnabled)
{
    bool fraction = FractRadio->isChecked();
    // Fraction steps are stored as negative numbers, so FractUpDn at 5 becomes -5.
    if (readControls)
        PendingSizeAccuracy = fraction ? -FractUpDn->value() : DecimUpDn->value();
    if (setEnabled) {
        DecimUpDn->setEnabled(!fraction);
        DecimEdit->setEnabled(!fraction);
        // Feet or inches and complete or brief matter to fractions alone, so they are disabled
        // together with the fraction step.
        for (QWidget* w : std::initializer_list<QWidget*>{FractUpDn, FractEdit, FeetRadio, InchRadio,
                                                          MaxSepRadio, MinSepRadio})
            w->setEnabled(fraction);
    }
    // The examples in the chosen feet and complete/brief form; the shared format stays as it is.
    NumberFormat example = Program.Number;
    example.feetFormat = ReadPendingFeet();
    example.fullFractionFormat = ReadPendingFull();
    example.update();
    // The fraction example is the smallest step, one unit divided by the scale for -n. It follows
    // FractUpDn even when decimals are selected, so the disabled field still shows what the choice
    // would give.
    int n = FractUpDn->value();
    DecimEdit->setText(DecimalStep(DecimUpDn->value()));
    FractEdit->setText(QString::fromStdString(FormatFixed(example, -n, 1.0 / AccuracyScale(-n))));
    int a = PendingSizeAccuracy;
    // Same count of smallest units as in the cost preview, here written in the pending size
    // format.
    QString largest = QString::fromStdString(FormatFixed(example, a, 2000000001.0 / AccuracyScale(a)));
    DisplayEdit->setText(a >= 0 ? " " + largest : largest);
}

// Compares the controls with the stored format and changes neither. Column orders come from the
// pending members, because the menu has no single value to read.
bool TOptForm::FormatChangesPending() const
{
    const FormatSettings& f = Program.Settings.Ini.Format;
    int separators = SeparatorCode(Sep1Check->isChecked(), Sep2Check->isChecked(), Sep4Check->isChecked(),
                                   Sep5Check->isChecked());
    bool fraction = FractRadio->isChecked();
    // Uses the sign rule of the stored accuracy. Feet and brief are compared below just for
    // fractions, since those buttons are disabled for decimals and a difference there has no
    // effect.
    int size = fraction ? -FractUpDn->value() : DecimUpDn->value();
    return MarkLthUpDn->value() != f.MarkLengthQuads || CostDecimUpDn->value() != f.CostAccuracy ||
           size != f.SizeAccuracy ||
           (fraction && (ReadPendingFeet() != f.FeetFormat || ReadPendingFull() != f.FullFractionFormat)) ||
           HeaderCheck->isChecked() != (f.ImportHeaderLine != 0) ||
           CostColCheck->isChecked() != f.CostColumnOn || PendingPieceColumnOrder != f.PieceColumnOrder ||
           PendingStockColumnOrder != f.StockColumnOrder || separators != f.ImportSeparatorCode;
}

// Commits the format page in steps. Mark length, cost accuracy and size format are confirmed one
// by one, because they rewrite existing tables, and a refusal skips that step alone. Import
// options are stored without a question.
void TOptForm::ApplyFormatChanges()
{
    FormatSettings& f = Program.Settings.Ini.Format;
    auto confirm = [](const char* what) {
        return ShowMessageDialog(QString("You are about to change ") + what +
                                     "\rAre you sure to apply changes ?",
                                 DialogKind::Warning, mbOKCancel) == mrOk;
    };
    bool applied = false;
    if (MarkLthUpDn->value() != f.MarkLengthQuads && confirm("mark length maximum")) {
        UpdateMarkFormat();
        applied = true;
    }
    if (PendingCostAccuracy != f.CostAccuracy && confirm("cost decimal accuracy")) {
        UpdateCostFormat();
        applied = true;
    }
    // Brings the pending accuracy in line with the controls before it is compared; which controls
    // are enabled does not change.
    SizeFormatNewStateLook(true, false);
    bool fraction = FractRadio->isChecked();
    bool sizeChanged =
        PendingSizeAccuracy != f.SizeAccuracy ||
        (fraction && (ReadPendingFeet() != f.FeetFormat || ReadPendingFull() != f.FullFractionFormat));
    if (sizeChanged && confirm("size format/accuracy")) {
        UpdateSizeFormat();
        applied = true;
    }
    // Runs once after the accepted steps, so tables and length edits are checked in their final
    // format instead of in between.
    if (applied) {
        RevalidateTables();
        OptValidEditsAll();
    }
    PendingSeparatorCode = SeparatorCode(Sep1Check->isChecked(), Sep2Check->isChecked(),
                                         Sep4Check->isChecked(), Sep5Check->isChecked());
    bool importChanged =
        HeaderCheck->isChecked() != (f.ImportHeaderLine != 0) ||
        CostColCheck->isChecked() != f.CostColumnOn || PendingPieceColumnOrder != f.PieceColumnOrder ||
        PendingStockColumnOrder != f.StockColumnOrder || PendingSeparatorCode != f.ImportSeparatorCode;
    if (importChanged)
        UpdateImportFormat();
    // Also shown when the user declined every confirmation and no import option differs.
    if (!applied && !importChanged)
        ShowMessageDialog("No any changes made", DialogKind::Warning, mbOK);
}

void TOptForm::CheckFormatChanges()
{
    if (FormatChangesPending() &&
        ShowMessageDialog("Apply format changes ?", DialogKind::Confirmation, mbOKCancel) == mrOk)
        ApplyFormatChanges();
    // Runs after either answer: refused or partly declined changes are dropped, and the page again
    // shows what is stored. The next check therefore does not ask about the same choices.
    RestoreFormatSwitches(Program.Settings.Ini.Format);
}

void TOptForm::UpdateMarkFormat()
{
    FormatSettings& f = Program.Settings.Ini.Format;
    // Stored before ApplySettings, which passes the new settings on to Program.Number.
    f.MarkLengthQuads = MarkLthUpDn->value();
    ApplySettings(Program.Settings, Program.Number);
    MarkCellWidths(f.MarkLengthQuads);
    // Existing marks are brought to the new maximum in both forms: 3 groups allow 12 characters.
    if (TTasksForm* tasks = Program.TasksForm)
        tasks->CutMarksToLength(std::size_t(4 * f.MarkLengthQuads));
    if (TStockForm* stock = Program.StockForm)
        stock->CutMarksToLength(std::size_t(4 * f.MarkLengthQuads));
    ClearResultAfterFormat();
}

void TOptForm::UpdateCostFormat()
{
    FormatSettings& f = Program.Settings.Ini.Format;
    // A copy, not a reference: ApplySettings changes Program.Number, and the table texts below
    // must still be read in the old format. The accuracy is saved for the same reason, as f refers
    // to the live settings.
    NumberFormat oldNf = Program.Number;
    int oldAccuracy = f.CostAccuracy;
    f.CostAccuracy = PendingCostAccuracy;
    ApplySettings(Program.Settings, Program.Number);
    const auto convert = [&](const QString& text) {
        return ConvertText(oldNf, oldAccuracy, Program.Number, f.CostAccuracy, text);
    };
    // The same conversion is handed to both forms, limited to cost columns here; false selects
    // costs in the stock lists as true selects sizes in UpdateSizeFormat.
    if (TTasksForm* tasks = Program.TasksForm)
        tasks->ApplyFormatToTables(TTasksForm::FormatColumns::Costs, convert);
    if (TStockForm* stock = Program.StockForm)
        stock->ApplyFormatToLists(false, convert);
    ClearResultAfterFormat();
}

// Rewrites every size text after a change of accuracy or notation: the three length edits here,
// then the size columns of both forms. The order is save the old format, store the new one, apply
// it, convert.
void TOptForm::UpdateSizeFormat()
{
    FormatSettings& f = Program.Settings.Ini.Format;
    NumberFormat oldNf = Program.Number;
    int oldAccuracy = f.SizeAccuracy;
    f.FeetFormat = ReadPendingFeet();
    f.FullFractionFormat = ReadPendingFull();
    f.SizeAccuracy = PendingSizeAccuracy;
    ApplySettings(Program.Settings, Program.Number);
    const NumberFormat& nf = Program.Number;
    // Holds back storing while some of the three texts are in the new format and others in the
    // old. OptChanged further down stores them together.
    showingSettings_ = true;
    for (QLineEdit* e : {ReusEdit, BBEdit, BWEdit})
        e->setText(ConvertText(oldNf, oldAccuracy, nf, f.SizeAccuracy, e->text()));
    showingSettings_ = false;
    const auto convert = [&](const QString& text) {
        return ConvertText(oldNf, oldAccuracy, nf, f.SizeAccuracy, text);
    };
    if (TTasksForm* tasks = Program.TasksForm)
        tasks->ApplyFormatToTables(TTasksForm::FormatColumns::Sizes, convert);
    if (TStockForm* stock = Program.StockForm)
        stock->ApplyFormatToLists(true, convert);
    // Puts the converted length texts into the stored settings; without it these would keep texts
    // in the old format.
    OptChanged();
    ClearResultAfterFormat();
}

// Import options and the cost column do not affect the scale of existing numbers, so nothing is
// converted and the result is kept.
void TOptForm::UpdateImportFormat()
{
    FormatSettings& f = Program.Settings.Ini.Format;
    f.ImportHeaderLine = HeaderCheck->isChecked() ? 1 : 0;
    f.CostColumnOn = CostColCheck->isChecked();
    f.PieceColumnOrder = PendingPieceColumnOrder;
    f.StockColumnOrder = PendingStockColumnOrder;
    f.ImportSeparatorCode = PendingSeparatorCode;
    ApplySettings(Program.Settings, Program.Number);
}

void TOptForm::ClearResultAfterFormat()
{
    // The exchange block holds the old scale: grid, totals, view and block go together.
    if (TTasksForm* tasks = Program.TasksForm)
        tasks->ClearResult();
}

void TOptForm::RevalidateTables()
{
    if (TTasksForm* tasks = Program.TasksForm)
        tasks->RevalidateTables();
    if (TStockForm* stock = Program.StockForm)
        stock->RevalidateLists();
}

void TOptForm::MarkCellWidths(int quads)
{
    // Up to two groups share a minimum width, then each group takes 32: 3 gives 96 and 4 gives
    // 128. The stock form's minimum is 72 instead of 64.
    if (TTasksForm* tasks = Program.TasksForm)
        tasks->SetMarkColumnWidth(quads > 2 ? 32 * quads : 64);
    if (TStockForm* stock = Program.StockForm)
        stock->SetMarkColumnWidth(quads > 2 ? 32 * quads : 72);
}

// ---------------------------------------------------------------------------------------------
// Keys, focus and window events

bool TOptForm::eventFilter(QObject* object, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(object);
    // The position in this array is also the position in savedText_, so both must keep the same
    // order. An index of -1 means the event is not for a length edit.
    QLineEdit* lengthEdits[3] = {ReusEdit, BBEdit, BWEdit};
    int index = -1;
    for (int i = 0; i < 3; ++i)
        if (edit && edit == lengthEdits[i])
            index = i;

    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Puts back the text remembered on entry. The event ends here, because a dialog that
        // received Escape would close.
        if (index >= 0 && key->key() == Qt::Key_Escape) {
            edit->setText(savedText_[index]);
            SetEditColor(edit, Marked(edit->text()) ? QColor(0xFF, 0xCC, 0xCC) : QColor(Qt::white));
            return true;
        }
        if (enter) {
            // Enter follows this table: stocks, pieces, layout, bundle, reusable length,
            // percentage, blade, end-zone, then the check box. The key is consumed, so it does not
            // reach the dialog.
            const std::pair<QWidget*, QWidget*> next[] = {{ReusEdit, ReusabEdit}, {BBEdit, BWEdit},
                                                          {BWEdit, GripCheck},    {TypeEdit, KindEdit},
                                                          {KindEdit, PieceEdit},  {PieceEdit, BundleEdit},
                                                          {BundleEdit, ReusEdit}, {ReusabEdit, BBEdit}};
            for (const auto& [from, to] : next)
                if (object == from) {
                    (to == ReusabEdit ? static_cast<QWidget*>(ReusabUpDn) : to)->setFocus(Qt::TabFocusReason);
                    return true;
                }
        }
        // Arrow keys step the format controls from their read-only edits.
        int up = 0;
        // Up raises and Down lowers. For the mark length Right means longer, but for the accuracy
        // fields Left raises the value and Right lowers it.
        if (key->key() == Qt::Key_Up)
            up = 1;
        else if (key->key() == Qt::Key_Down)
            up = -1;
        else if (key->key() == Qt::Key_Left)
            up = (object == MarkLthEdit || object == MarkDisplayEdit) ? -1 : 1;
        else if (key->key() == Qt::Key_Right)
            up = (object == MarkLthEdit || object == MarkDisplayEdit) ? 1 : -1;
        if (up != 0) {
            // Stays null for the edits of the optimizer page, whose arrow keys then go on to their
            // usual handling. DisplayEdit steps whichever notation is selected.
            QSpinBox* target = nullptr;
            if (object == MarkLthEdit || object == MarkDisplayEdit)
                target = MarkLthUpDn;
            else if (object == CostDisplayEdit)
                target = CostDecimUpDn;
            else if (object == DecimEdit)
                target = DecimUpDn;
            else if (object == FractEdit)
                target = FractUpDn;
            else if (object == DisplayEdit)
                target = FractRadio->isChecked() ? FractUpDn : DecimUpDn;
            if (target) {
                // stepBy keeps to the range of the spin box and emits its change signal, which
                // refreshes the previews.
                target->stepBy(up);
                return true;
            }
        }
    } else if (event->type() == QEvent::KeyRelease && index >= 0) {
        // Colours on release, when the edit has already taken in the key, so deleting the mark
        // clears the colour at once.
        QColor invalid = Program.TasksForm ? Program.TasksForm->InvalidCellColor : QColor(0xFF, 0xCC, 0xCC);
        SetEditColor(edit, Marked(edit->text()) ? invalid : QColor(Qt::white));
    } else if (event->type() == QEvent::FocusIn && index >= 0) {
        // A text with a mark anywhere in it is not remembered, so Escape returns to the last
        // unmarked text the edit was entered with.
        if (!Marked(edit->text()) && !edit->text().contains('?') && !edit->text().contains('!'))
            savedText_[index] = edit->text();
    } else if (event->type() == QEvent::FocusOut && index >= 0) {
        // Opening a context menu or switching windows is not leaving the field. Validating there
        // could raise a message while the user is still editing; loss of activation is handled in
        // changeEvent.
        auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            LengthEditLeft(edit);
    }
    return QDialog::eventFilter(object, event);
}

void TOptForm::closeEvent(QCloseEvent* event)
{
    // Closing is refused just when the edit in use demands the focus. Other invalid entries have
    // been reported by then and do not keep the dialog open.
    if (!OptValidEditsAll() && EditHeldFocus) {
        event->ignore();
        return;
    }
    CheckFormatChanges();
    // Takes the focus off the length edits, so the dialog is not hidden with one of them still
    // being edited.
    CloseButton->setFocus();
    event->accept();
}

void TOptForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The position is computed at the first showing; later the dialog reappears where the user
    // left it. The flag is set before the checks below, so a first showing without a tasks form is
    // not made up for.
    if (placed_)
        return;
    placed_ = true;
    TTasksForm* tasks = Program.TasksForm;
    QScreen* screen = QApplication::primaryScreen();
    if (!tasks || !screen)
        return;
    const QRect main = tasks->frameGeometry();
    const QSize area = screen->size();
    // Beside the main window's right edge, level with the top of its results.
    const QWidget* results = tasks->findChild<QWidget*>("ResultsArea");
    // Without a results area the middle of the main window stands in for its top.
    const int resultsTop = results ? results->mapToGlobal(QPoint(0, 0)).y() : main.top() + main.height() / 2;
    // The second value keeps the dialog on the screen: with a screen 1920 wide, a dialog 400 wide
    // and a main window ending at 1600, 1596 is reduced to 1518. The height is limited likewise,
    // with 30 left free below.
    const int left = std::min(main.right() - 4, area.width() - width() - 2);
    const int top = std::min(resultsTop - 4, area.height() - height() - 30);
    // A dialog larger than the screen would get a negative position; zero keeps its top left
    // corner visible.
    toolkit::PlaceOnScreen(this, QPoint(std::max(left, 0), std::max(top, 0)));
}

void TOptForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Goes on just when the visible dialog has lost activation, which is treated like leaving it:
    // entries are checked and open format changes offered.
    if (event->type() != QEvent::ActivationChange || !isVisible() || isActiveWindow())
        return;
    // Message boxes opened by the two checks change the activation again and lead back here; the
    // flag stops a second round from starting inside the first.
    if (busy_)
        return;
    busy_ = true;
    OptValidEditsAll();
    CheckFormatChanges();
    busy_ = false;
}
