#pragma once

#include "output/DrawLayouts.h"
#include "workspace/OutputSeams.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class TProgram;

// The picture of the layout view: shows the part of its bitmap that it covers.
class TViewPicture : public QWidget {
public:
    explicit TViewPicture(QWidget* parent = nullptr);
    QImage Bitmap;
    std::function<void()> OnResize;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// The layout view: the layouts of the solution drawn as bars (modeless).
class TViewForm : public QWidget, public LayoutOutput {
    Q_OBJECT
public:
    explicit TViewForm(TProgram& program, QWidget* parent = nullptr);

    TProgram& Program;

    // Controls.
    QWidget* Panel = nullptr;
    TViewPicture* Image1 = nullptr;
    QPushButton* FormatBut = nullptr;
    QPushButton* LeftBut = nullptr;
    QPushButton* Minus1But = nullptr;
    QPushButton* Plus1But = nullptr;
    QPushButton* RightBut = nullptr;
    QPushButton* NarrowBut = nullptr;
    QPushButton* WidenBut = nullptr;
    QCheckBox* AutoWidthCheck = nullptr;
    QPushButton* PrintBut = nullptr;
    QPushButton* CloseBut = nullptr;
    QCheckBox* AutoCheck = nullptr;
    QMenu* ViewPopup = nullptr;
    QAction* DisplayCuts = nullptr;
    QAction* DisplaySizes = nullptr;
    QAction* SizeDisp = nullptr;
    QAction* MarkDisp = nullptr;
    QAction* SizeMarkDisp = nullptr;
    QAction* IncreaseFont = nullptr;
    QAction* DecreaseFont = nullptr;
    QAction* DefaultFont = nullptr;
    QAction* SaveFont = nullptr;

    // View state.
    int ViewFirstLayout = 1;
    int ViewLastLayout = 0;
    int ViewBarsFit = 0;
    int CntPix = 1; // 1: the next draw computes the bar pitch
    static constexpr int BarWidthStep = 6;
    int MaxBarWidth = 0;
    int MinBarWidth = 0;
    double AvgCharWidth = 6.0;
    bool ViewStale = false;
    int FontSizeCorrection = 0; // -9..9

    // The solution drawn; filled from the main window's last run on every draw.
    LayoutDrawing Drawing;
    // Where the solution comes from (the main window's run by default); false: no solution.
    std::function<bool(LayoutDrawing&)> SolutionSource;
    // The print menu of "&Print".
    QMenu* PrintPopup = nullptr;
    QAction* PrintImageCur = nullptr;
    QAction* PrintImageAll = nullptr;

    // Draws from a row on the view's picture (nothing unless visible, row >= 1 and CntPix >= 1).
    void DrawLayoutsOnView(int firstRow);
    QWidget* LayoutWindow() override { return this; }
    // Redraw request of the main window: 0 keeps the first row.
    void RedrawLayoutView(int firstRow) override;
    // The options of a drawing with the view's settings (screen or print).
    LayoutDrawOptions DrawOptions(bool print) const;
    void NewScreenCntPix();
    // With "Auto" checked: the next draw starts at row 1 with a new bar pitch.
    bool ResetCntPix() override;
    void WideNarrEnabled();
    void ShowViewPage();
    // The part of the picture now shown.
    QImage Picture() const;

    // Refused without a report form; else the print menu, "Print all layouts" only when the
    // layouts take more than one page.
    void PrintButClick();
    void PrintLayoutImages(bool all);
    void RightButClick();
    void LeftButClick();
    void Plus1ButClick();
    void Minus1ButClick();
    void WidenButClick();
    void NarrowButClick();
    void AutoWidthCheckClick();
    void DisplaySizesClick();
    void DisplayCutsClick();
    void ImageFormatClick(int format);
    void IncreaseFontClick();
    void DecreaseFontClick();
    void DefaultFontClick();
    void SaveFontClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void PlaceFirstTime();
    void CheckImageFormat();
    bool placed_ = false;
    bool fontLoaded_ = false;
};
