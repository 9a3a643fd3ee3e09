/*
 * Shows the cutting layouts of the last result as bars on an off-screen bitmap, with controls for
 * paging, bar width, font size and labels. The handlers change shared state such as
 * ViewFirstLayout, CntPix and the label format setting, then call DrawLayoutsOnView. That method
 * fetches the solution afresh through SolutionSource, draws it into the bitmap and schedules a
 * repaint. The drawing reports back how many bars fit and which way the view can move, and the
 * next paging step builds on that. A CntPix of 1 is a request: the next draw on a visible form
 * works out the width itself.
 */
#include "output/ViewForm.h"

#include "output/ImageReport.h"
#include "output/SeqNoForm.h"
#include "toolkit/Help.h"
#include "toolkit/WindowPlace.h"
#include "workspace/Messages.h"
#include "workspace/Program.h"
#include "workspace/TasksForm.h"
#include "workspace/UseHtmlHelp.h"

#include "workspace/core/RunData.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The bitmap never changes size; drawing and Picture use only the part the widget covers. At the
// form's maximum width of 1608, the side margins of 8 leave 1592 pixels, which still fits.
constexpr int BitmapWidth = 1600, BitmapHeight = 1200;
// Design size of the picture; the bar width limits come from its width.
constexpr int PictureWidth = 784, PictureHeight = 400;

// The main window's last result as the drawing reads it.
bool SolutionFromRun(const RunData& v, LayoutDrawing& d)
{
    const engine::ExchangeBlock& b = v.Block;
    // Copies slots 0 to count, so an item keeps its index: a count of 3 gives four elements. The
    // count is held to the source's last index, so a wrong one cannot read past the table.
    auto copy = [](auto& to, const auto& from, int count) {
        const int n = std::clamp(count, 0, int(from.size()) - 1);
        to.assign(from.begin(), from.begin() + n + 1);
    };
    // Starts from an empty drawing, so nothing of an earlier result remains, the layout numbering
    // function included.
    d = LayoutDrawing{};
    d.layRows = std::clamp(int(b.ResLayRows), 0, RowLimit - 1);
    d.layouts = b.ResLayouts;
    d.lastStock = b.ResLastStock;
    copy(d.rowFirstStock, v.RowFirstStock, d.layRows);
    copy(d.rowMult, v.RowMult, d.layRows);
    copy(d.layoutRowFlag, v.LayoutRowFlag, d.layRows);
    copy(d.stockItemGroup, b.StockItemGroup, v.StockItemCount);
    copy(d.stockItemLayout, b.StockItemLayout, v.StockItemCount);
    copy(d.stockItemVariant, b.StockItemVariant, v.StockItemCount);
    copy(d.partsByLength, v.PartsByLength, v.PartItemCount);
    copy(d.partItemStock, b.PartItemStock, v.PartItemCount);
    copy(d.partItemGroup, b.PartItemGroup, v.PartItemCount);
    copy(d.stockGrLth, b.StockGrLth, v.StockGrCount);
    copy(d.partGrLth, b.PartGrLth, v.PartGrCount);
    copy(d.partGrMark, v.PartGrMark, v.PartGrCount);
    d.maxUsedStockLength = v.MaxUsedStockLength;
    d.gapItIt = b.GapItIt;
    d.gapItEnd = b.GapItEnd;
    d.gapGripEnd = b.GapGripEnd;
    // Without rows there is nothing to draw, and the caller treats the result as absent.
    return d.layRows > 0;
}

QPushButton* Button(const QString& caption, const QString& hint, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setToolTip(hint);
    button->setAutoDefault(false);
    // Narrower than the style's usual least width where the row needs it, but never narrower
    // than its caption.
    const QStyle* style = button->style();
    // The ampersand only marks the shortcut key and takes no room, so "&Left" is measured as
    // "Left".
    button->setMinimumWidth(
        button->fontMetrics().horizontalAdvance(QString(caption).remove('&')) +
        2 * (style->pixelMetric(QStyle::PM_ButtonMargin) + style->pixelMetric(QStyle::PM_DefaultFrameWidth)));
    return button;
}

} // namespace

TViewPicture::TViewPicture(QWidget* parent)
    : QWidget(parent), Bitmap(BitmapWidth, BitmapHeight, QImage::Format_RGB32)
{
    // A new QImage holds undefined pixels, so it is cleared before the first paint can show it.
    Bitmap.fill(Qt::black);
    // Tells Qt not to erase the background first, which avoids flicker but obliges paintEvent to
    // cover every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TViewPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The widget can be larger than the bitmap, and the area beyond it must be painted too.
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(0, 0, Bitmap);
}

void TViewPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The form sets OnResize late in its constructor; until then it is empty, and calling an empty
    // std::function would throw.
    if (OnResize)
        OnResize();
}

// Registers the form in Program, builds the controls and menus, and connects them. The connections
// use clicked and triggered, which setChecked does not emit, so handlers and showEvent can set
// check marks without starting another handler or writing a setting.
TViewForm::TViewForm(TProgram& program, QWidget* parent) : QWidget(parent), Program(program)
{
    Program.ViewForm = this;
    setObjectName("ViewForm");
    toolkit::SetHelpContext(this, LayoutViewHelp);
    setWindowTitle(Program.Title + "  -  Cutting Layouts/Patterns");
    setMinimumSize(680, 300);
    setMaximumSize(1608, 1208);

    Panel = new QWidget(this);
    Panel->setObjectName("Panel");
    Panel->setAutoFillBackground(true);
    QPalette black = Panel->palette();
    black.setColor(QPalette::Window, Qt::black);
    Panel->setPalette(black);
    Image1 = new TViewPicture(Panel);
    Image1->setObjectName("Image1");
    Image1->setMinimumSize(100, 100);
    auto* panelLayout = new QVBoxLayout(Panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(Image1);
    // A child of the picture, not of the control row: it floats over the drawing, and OnResize
    // keeps it in the top right corner.
    FormatBut = Button("Format", "Display menu", Image1);
    FormatBut->setObjectName("FormatBut");
    FormatBut->setFixedSize(50, 18);

    auto* window = new QLabel("Window", this);
    LeftBut = Button("&Left", "Move view window", this);
    Minus1But = Button("-1", "Shift by one", this);
    Plus1But = Button("+1", "Shift by one", this);
    RightBut = Button("&Right", "Move view window", this);
    auto* bars = new QLabel("Bars", this);
    NarrowBut = Button("&Narrow", "Diminish bar width", this);
    WidenBut = Button("&Widen", "Enlarge bar width", this);
    AutoWidthCheck = new QCheckBox("Auto", this);
    AutoWidthCheck->setChecked(true);
    AutoWidthCheck->setToolTip("Adjust bar width on every task");
    PrintBut = Button("&Print", "Print current view", this);
    CloseBut = Button("&Close", "Return to Task page", this);
    AutoCheck = new QCheckBox("Auto open", this);
    AutoCheck->setToolTip("Auto open this View form");
    LeftBut->setObjectName("LeftBut");
    Minus1But->setObjectName("Minus1But");
    Plus1But->setObjectName("Plus1But");
    RightBut->setObjectName("RightBut");
    NarrowBut->setObjectName("NarrowBut");
    WidenBut->setObjectName("WidenBut");
    AutoWidthCheck->setObjectName("AutoWidthCheck");
    PrintBut->setObjectName("PrintBut");
    CloseBut->setObjectName("CloseBut");
    AutoCheck->setObjectName("AutoCheck");
    for (QPushButton* b : {Minus1But, Plus1But})
        b->setFixedWidth(32);
    // Never narrower than its caption.
    AutoCheck->setMinimumWidth(AutoCheck->sizeHint().width());

    auto* controls = new QHBoxLayout;
    controls->addWidget(window);
    for (QWidget* w : std::initializer_list<QWidget*>{LeftBut, Minus1But, Plus1But, RightBut})
        controls->addWidget(w);
    controls->addSpacing(12);
    controls->addWidget(bars);
    for (QWidget* w : std::initializer_list<QWidget*>{NarrowBut, WidenBut, AutoWidthCheck})
        controls->addWidget(w);
    controls->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{PrintBut, CloseBut, AutoCheck})
        controls->addWidget(w);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 6);
    layout->addWidget(Panel, 1);
    layout->addLayout(controls);
    // Never so narrow that a control's caption is cut.
    setMinimumWidth(std::max(minimumWidth(), layout->minimumSize().width()));
    resize(PictureWidth + 16, PictureHeight + 50);

    ViewPopup = new QMenu(this);
    ViewPopup->setObjectName("ViewPopup");
    DisplayCuts = ViewPopup->addAction("Display Cut Positions");
    DisplaySizes = ViewPopup->addAction("Display Sizes / Marks");
    ViewPopup->addSeparator();
    SizeDisp = ViewPopup->addAction("   Show Sizes");
    MarkDisp = ViewPopup->addAction("   Show Marks");
    SizeMarkDisp = ViewPopup->addAction("   Show All");
    ViewPopup->addSeparator();
    IncreaseFont = ViewPopup->addAction("Increase Font");
    DecreaseFont = ViewPopup->addAction("Decrease Font");
    DefaultFont = ViewPopup->addAction("Default Font Size");
    SaveFont = ViewPopup->addAction("Save Font Size");
    PrintPopup = new QMenu(this);
    PrintPopup->setObjectName("PrintPopup");
    PrintImageCur = PrintPopup->addAction("Print current view");
    PrintImageCur->setObjectName("PrintImageCur");
    PrintImageAll = PrintPopup->addAction("Print all layouts");
    PrintImageAll->setObjectName("PrintImageAll");
    connect(PrintImageCur, &QAction::triggered, this, [this] { PrintLayoutImages(false); });
    connect(PrintImageAll, &QAction::triggered, this, [this] { PrintLayoutImages(true); });
    // Action groups are exclusive by default, so one of the two display modes and one of the three
    // label formats is checked at a time.
    auto* display = new QActionGroup(this);
    auto* format = new QActionGroup(this);
    for (QAction* a : {DisplayCuts, DisplaySizes}) {
        a->setCheckable(true);
        display->addAction(a);
    }
    for (QAction* a : {SizeDisp, MarkDisp, SizeMarkDisp}) {
        a->setCheckable(true);
        format->addAction(a);
    }
    DisplaySizes->setChecked(true);
    SizeDisp->setChecked(true);
    DisplayCuts->setObjectName("DisplayCuts");
    DisplaySizes->setObjectName("DisplaySizes");
    SizeDisp->setObjectName("SizeDisp");
    MarkDisp->setObjectName("MarkDisp");
    SizeMarkDisp->setObjectName("SizeMarkDisp");

    connect(RightBut, &QPushButton::clicked, this, [this] { RightButClick(); });
    connect(LeftBut, &QPushButton::clicked, this, [this] { LeftButClick(); });
    connect(Plus1But, &QPushButton::clicked, this, [this] { Plus1ButClick(); });
    connect(Minus1But, &QPushButton::clicked, this, [this] { Minus1ButClick(); });
    connect(WidenBut, &QPushButton::clicked, this, [this] { WidenButClick(); });
    connect(NarrowBut, &QPushButton::clicked, this, [this] { NarrowButClick(); });
    connect(AutoWidthCheck, &QCheckBox::clicked, this, [this] { AutoWidthCheckClick(); });
    connect(AutoCheck, &QCheckBox::clicked, this,
            [this](bool on) { Program.Settings.Ini.ImageAutoOpen = on; });
    connect(PrintBut, &QPushButton::clicked, this, [this] { PrintButClick(); });
    connect(CloseBut, &QPushButton::clicked, this, [this] { close(); });
    connect(FormatBut, &QPushButton::clicked, this,
            [this] { ViewPopup->popup(FormatBut->mapToGlobal(QPoint(0, FormatBut->height()))); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ViewPopup->popup(mapToGlobal(pos)); });
    connect(DisplaySizes, &QAction::triggered, this, [this] { DisplaySizesClick(); });
    connect(DisplayCuts, &QAction::triggered, this, [this] { DisplayCutsClick(); });
    connect(SizeDisp, &QAction::triggered, this, [this] { ImageFormatClick(0); });
    connect(MarkDisp, &QAction::triggered, this, [this] { ImageFormatClick(1); });
    connect(SizeMarkDisp, &QAction::triggered, this, [this] { ImageFormatClick(2); });
    connect(IncreaseFont, &QAction::triggered, this, [this] { IncreaseFontClick(); });
    connect(DecreaseFont, &QAction::triggered, this, [this] { DecreaseFontClick(); });
    connect(DefaultFont, &QAction::triggered, this, [this] { DefaultFontClick(); });
    connect(SaveFont, &QAction::triggered, this, [this] { SaveFontClick(); });

    // A new size keeps the current bar width unless an automatic one is pending; only the number
    // of bars that fit changes.
    Image1->OnResize = [this] {
        FormatBut->move(Image1->width() - FormatBut->width() - 2, 2);
        DrawLayoutsOnView(ViewFirstLayout);
    };

    // Integer division of 784 gives limits of 156 and 15 pixels.
    MaxBarWidth = PictureWidth / 5;
    MinBarWidth = PictureWidth / 50;

    // Fills the drawing from the main window's run data on every draw. No run data, a utilization
    // of 0 or less, or no layout rows all count as no solution.
    SolutionSource = [this](LayoutDrawing& d) {
        const TTasksForm* tasks = Program.TasksForm;
        if (!tasks || !tasks->Vela || tasks->ResUtilization <= 0)
            return false;
        if (!SolutionFromRun(*tasks->Vela, d))
            return false;
        // Takes the numbers from the sequencing window, so the picture follows the order the lists
        // show. Without that window the drawing keeps its default numbering.
        if (TSeqNoForm* seq = Program.SeqNoForm)
            d.shownLayoutNumber = [seq](int layout) { return seq->LaySeqNo(layout); };
        return true;
    };
}

// Collects the current display state into a fresh copy. Later changes to CntPix or the font do not
// reach an options object already made, so it is called again for each use.
LayoutDrawOptions TViewForm::DrawOptions(bool print) const
{
    LayoutDrawOptions o;
    o.print = print;
    o.cntPix = CntPix;
    o.avgCharWidth = AvgCharWidth;
    o.fontSizeCorrection = FontSizeCorrection;
    // The value comes from the settings, so it is brought into the range of the three menu
    // formats.
    o.layoutImageFormat = std::clamp(Program.Settings.Ini.LayoutImageFormat, 0, 2);
    o.displayCuts = DisplayCuts->isChecked();
    o.keepLayoutNumbers = Program.Settings.Ini.KeepLayNoOnSeq;
    o.stale = ViewStale;
    return o;
}

// Does nothing while the form is hidden, so a pending automatic width waits until the picture has
// its real size. The passed row is used as it is; ShowViewPage and RedrawLayoutView handle
// ViewFirstLayout.
void TViewForm::DrawLayoutsOnView(int firstRow)
{
    if (firstRow < 1 || CntPix < 1 || !isVisible())
        return;
    // A source that fails may have filled part of the drawing, so it is emptied and the picture
    // shows no result.
    if (!SolutionSource || !SolutionSource(Drawing))
        Drawing = LayoutDrawing{};
    if (Program.TasksForm)
        ViewStale = Program.TasksForm->ViewStale;
    QPainter painter(&Image1->Bitmap);
    if (CntPix == 1) {
        // The character width must be known first, since NewScreenCntPix builds its limits on it.
        // Both need the drawing loaded above.
        AvgCharWidth = AverageCharWidth(painter, LayoutFont(DrawOptions(false)));
        NewScreenCntPix();
    }
    const int w = std::min(Image1->width(), BitmapWidth);
    const int h = std::min(Image1->height(), BitmapHeight);
    const LayoutDrawResult r =
        DrawLayouts(painter, w, h, Drawing, Program.Number, DrawOptions(false), firstRow);
    // ViewBarsFit sets the page step and the last allowed first row in ShowViewPage.
    ViewBarsFit = r.barsFit;
    ViewLastLayout = r.lastLayout;
    RightBut->setEnabled(r.rightEnabled);
    Plus1But->setEnabled(r.rightEnabled);
    LeftBut->setEnabled(r.leftEnabled);
    Minus1But->setEnabled(r.leftEnabled);
    // Only schedules a paint, which copies the bitmap after this method has returned and its
    // painter on the bitmap has ended.
    Image1->update();
}

// A positive row becomes the new first layout; 0 or less redraws from where the view stands.
void TViewForm::RedrawLayoutView(int firstRow)
{
    if (firstRow > 0)
        ViewFirstLayout = firstRow;
    DrawLayoutsOnView(ViewFirstLayout);
}

// Works out the automatic bar width from the picture width, the number of rows and the character
// width. With 784 pixels and 10 rows, 784 / 10 / 1.03 gives 76. The later limits take precedence
// over the earlier ones, so with many rows the bars stay readable and no longer all fit.
void TViewForm::NewScreenCntPix()
{
    const int rows = std::max(1, Drawing.layRows);
    CntPix = RoundEven(Image1->width() / double(rows) / 1.03);
    // With every bar on the picture the last one keeps room for its texts.
    if (rows > 1) {
        // Measured against the bitmap, so the widths match the text drawn on it.
        const QFontMetrics fm(LayoutFont(DrawOptions(false)), &Image1->Bitmap);
        const int room =
            Image1->width() - RoundEven(AvgCharWidth) - LastRowTextWidth(fm, Drawing, DrawOptions(false));
        // Continuing with 784 pixels and 10 rows, a character width of 7 and a last text of 120
        // leave 657 pixels; shared by 9 bars this gives 73 and replaces the 76.
        CntPix = std::min(CntPix, room / (rows - 1));
    }
    // Sizes together with marks need more room per bar. With a character width of 7 the limits are
    // 98 to 168 pixels, otherwise 49 to 112.
    const bool wide = Program.Settings.Ini.LayoutImageFormat > 1 && DisplaySizes->isChecked();
    const int low = RoundEven(AvgCharWidth * (wide ? 14 : 7));
    const int high = RoundEven(AvgCharWidth * (wide ? 24 : 16));
    // The lower limit is applied last and wins: a width of 73 stays in the narrow case but becomes
    // 98 in the wide one.
    CntPix = std::max(std::min(CntPix, high), low);
    CntPix = std::max(std::min(CntPix, MaxBarWidth), MinBarWidth);
    // The new width can lie at either end of the range, so the two width buttons are set again.
    WideNarrEnabled();
}

// Requests an automatic width and returns to the first layout, without drawing. With Auto off it
// changes nothing and returns false, so the user's width and position survive.
bool TViewForm::ResetCntPix()
{
    if (!AutoWidthCheck->isChecked())
        return false;
    CntPix = 1;
    ViewFirstLayout = 1;
    return true;
}

// A button is enabled only if a whole step stays within the limits, the same test its click
// handler makes.
void TViewForm::WideNarrEnabled()
{
    WidenBut->setEnabled(CntPix + BarWidthStep <= MaxBarWidth);
    NarrowBut->setEnabled(CntPix - BarWidthStep >= MinBarWidth);
}

void TViewForm::ShowViewPage()
{
    // With 20 rows and 8 fitting, the first row can go up to 14, so the last page ends with free
    // space after row 20. With 5 rows the inner limit is -1, which is why the lower bound of 1 is
    // applied last.
    ViewFirstLayout = std::max(1, std::min(ViewFirstLayout, Drawing.layRows - ViewBarsFit + 2));
    DrawLayoutsOnView(ViewFirstLayout);
}

// Returns a deep copy of the visible part, so later drawing on the bitmap does not change a
// picture already handed out.
QImage TViewForm::Picture() const
{
    return Image1->Bitmap.copy(0, 0, std::min(Image1->width(), BitmapWidth),
                               std::min(Image1->height(), BitmapHeight));
}

void TViewForm::PrintButClick()
{
    if (Program.ImageReportFailed || !Program.ImageReport) {
        ShowMessageDialog(
            "Default printer was not found on program start.\rPlease turn on printer/server and "
            "restart program.",
            DialogKind::Error, toolkit::mbOK);
        return;
    }
    // Printing all is offered only if the current view may not hold every layout. With 5 rows, 8
    // fitting and the view at the first row, the current view is enough.
    PrintImageAll->setEnabled(Drawing.layRows >= ViewBarsFit || ViewFirstLayout > 1);
    PrintPopup->popup(PrintBut->mapToGlobal(QPoint(0, 0)));
}

void TViewForm::PrintLayoutImages(bool all)
{
    if (Program.ImageReport)
        Program.ImageReport->PrintLayoutImages(*this, all);
}

void TViewForm::RightButClick()
{
    // Moves one bar less than fit, so neighbouring pages overlap: from row 1 with 8 fitting, the
    // next page starts at row 8.
    ViewFirstLayout += ViewBarsFit - 1;
    ShowViewPage();
}

void TViewForm::LeftButClick()
{
    // May go below 1, for example 3 - 7 = -4; ShowViewPage brings it back to 1.
    ViewFirstLayout -= ViewBarsFit - 1;
    ShowViewPage();
}

// Like the page buttons, the single steps leave the limits to ShowViewPage.
void TViewForm::Plus1ButClick()
{
    ++ViewFirstLayout;
    ShowViewPage();
}

void TViewForm::Minus1ButClick()
{
    --ViewFirstLayout;
    ShowViewPage();
}

void TViewForm::WidenButClick()
{
    // The width limit is tested here as well, so the method keeps it even when it is not called
    // through the button.
    if (CntPix + BarWidthStep > MaxBarWidth)
        return;
    CntPix += BarWidthStep;
    WideNarrEnabled();
    DrawLayoutsOnView(ViewFirstLayout);
}

void TViewForm::NarrowButClick()
{
    // The width never goes below MinBarWidth here, which also keeps a manual step from landing on
    // 1, the request for an automatic width.
    if (CntPix - BarWidthStep < MinBarWidth)
        return;
    CntPix -= BarWidthStep;
    WideNarrEnabled();
    DrawLayoutsOnView(ViewFirstLayout);
}

// Switching Auto off keeps the present width; switching it on measures again and returns to the
// first layout.
void TViewForm::AutoWidthCheckClick()
{
    if (!AutoWidthCheck->isChecked())
        return;
    CntPix = 1;
    ViewFirstLayout = 1;
    DrawLayoutsOnView(ViewFirstLayout);
}

void TViewForm::DisplaySizesClick()
{
    DisplaySizes->setChecked(true);
    MarkDisp->setEnabled(true);
    DrawLayoutsOnView(ViewFirstLayout);
}

// Marks alone cannot be chosen with cut positions, so that item is disabled and, if it was active,
// replaced by the format showing both. ImageFormatClick draws when it changes the format, so only
// the other branch draws here.
void TViewForm::DisplayCutsClick()
{
    DisplayCuts->setChecked(true);
    MarkDisp->setEnabled(false);
    if (MarkDisp->isChecked())
        ImageFormatClick(2);
    else
        DrawLayoutsOnView(ViewFirstLayout);
}

void TViewForm::ImageFormatClick(int format)
{
    QAction* items[3] = {SizeDisp, MarkDisp, SizeMarkDisp};
    // A reference into the settings, so the assignment below changes the stored format itself.
    int& current = Program.Settings.Ini.LayoutImageFormat;
    if (format < 0 || format > 2 || current == format) {
        // For a format that is unknown or already set, only the check mark is matched to the
        // setting again; nothing is redrawn.
        CheckImageFormat();
        return;
    }
    current = format;
    items[format]->setChecked(true);
    DrawLayoutsOnView(ViewFirstLayout);
}

void TViewForm::IncreaseFontClick()
{
    // The correction runs from -9 to 9, the range showEvent applies to the saved value. A font
    // change leaves a fixed bar width as it is.
    if (FontSizeCorrection < 9)
        ++FontSizeCorrection;
    DrawLayoutsOnView(ViewFirstLayout);
}

void TViewForm::DecreaseFontClick()
{
    // The test is made before the step: -8 still goes down to -9, and -9 stays.
    if (FontSizeCorrection >= -8)
        --FontSizeCorrection;
    DrawLayoutsOnView(ViewFirstLayout);
}

void TViewForm::DefaultFontClick()
{
    // Resets only the size in use; the saved one changes only through SaveFontClick.
    FontSizeCorrection = 0;
    DrawLayoutsOnView(ViewFirstLayout);
}

void TViewForm::SaveFontClick()
{
    Program.Settings.Ini.SavedFontSizeCorrection = FontSizeCorrection;
}

void TViewForm::CheckImageFormat()
{
    QAction* items[3] = {SizeDisp, MarkDisp, SizeMarkDisp};
    items[std::clamp(Program.Settings.Ini.LayoutImageFormat, 0, 2)]->setChecked(true);
}

// Places the form near the main window's lower edge, once. Without a main window it is not marked
// as placed, so the next showing tries again; after that the user's own position is left alone.
void TViewForm::PlaceFirstTime()
{
    QWidget* main = Program.TasksForm;
    if (placed_ || !main)
        return;
    placed_ = true;
    const QRect m = main->frameGeometry();
    const QScreen* screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    // If no screen is known, a fixed area stands in, so the calculation below still has limits.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1600, 1200);
    int left, width;
    if (main->isMaximized()) {
        width = m.width();
        left = m.left();
    } else {
        // Makes the form 2 pixels wider on each side: a main window at 100 with width 800 gives
        // left 98 and width 804, if the screen has room.
        width = m.width() + 4;
        left = std::min(std::max(2, m.left() - 2), area.width() - width - 2);
    }
    width = std::clamp(width, minimumWidth(), maximumWidth());
    // Overlaps the main window's lower edge slightly, unless the form would run off the bottom.
    // With a screen height of 1040 and a form height of 450, the top is at most 560.
    const int top = std::min(m.bottom() - 4, area.height() - height() - 30);
    resize(width, height());
    toolkit::PlaceOnScreen(this, QPoint(std::max(area.left(), left), std::max(area.top(), top)));
}

// Prepares a showing in a fixed order: place and size the form, load the settings, fix the menu
// state, and draw last, when all of that is known.
void TViewForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    PlaceFirstTime();
    // The settings are read after the windows are made: the saved font size counts from the
    // first showing on.
    if (!fontLoaded_) {
        fontLoaded_ = true;
        FontSizeCorrection = std::clamp(Program.Settings.Ini.SavedFontSizeCorrection, -9, 9);
    }
    ViewFirstLayout = 1;
    AutoCheck->setChecked(Program.Settings.Ini.ImageAutoOpen);
    // Must come before the draw, because DrawLayoutsOnView copies ViewStale from the main window.
    if (TTasksForm* tasks = Program.TasksForm)
        tasks->ViewStale = tasks->ResultPresent && tasks->ResultStale;
    // Sets the check marks from the settings first, since the test below relies on the mark of
    // MarkDisp.
    CheckImageFormat();
    // Applies the rule of DisplayCutsClick again, as the setting just read may ask for marks alone
    // while cut positions are displayed.
    if (DisplayCuts->isChecked()) {
        if (MarkDisp->isChecked())
            ImageFormatClick(2);
        MarkDisp->setEnabled(false);
    }
    DrawLayoutsOnView(ViewFirstLayout);
    CloseBut->setFocus();
}

// A plain QWidget does not close on Escape by itself as a dialog does. Other keys go to the base
// class.
void TViewForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
