#pragma once

#include "workspace/core/Settings.h"

#include <QDialog>
#include <QString>

class QAction;
class QActionGroup;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class TProgram;

// The settings window: the optimizer settings of the task (read by every run) and the program-wide
// number, mark and import formats, which change only through Apply because they rewrite the tables.
class TOptForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptForm(TProgram& program, QWidget* parent = nullptr);

    TProgram& Program;

    // Optimizer page.
    QTabWidget* SettingPages = nullptr;
    QCheckBox* CostCheck = nullptr;
    QCheckBox* LastCheck = nullptr;
    QSlider* PowerTrack = nullptr;
    QSlider* LayMinTrack = nullptr;
    QSlider* LthMinTrack = nullptr;
    QSpinBox* TypeUpDn = nullptr;
    QSpinBox* KindUpDn = nullptr;
    QSpinBox* PieceUpDn = nullptr;
    QSpinBox* BundleUpDn = nullptr;
    QSpinBox* ReusabUpDn = nullptr;
    QLineEdit* TypeEdit = nullptr;
    QLineEdit* KindEdit = nullptr;
    QLineEdit* PieceEdit = nullptr;
    QLineEdit* BundleEdit = nullptr;
    QLineEdit* ReusabEdit = nullptr;
    QLineEdit* ReusEdit = nullptr;
    QLineEdit* BBEdit = nullptr;
    QLineEdit* BWEdit = nullptr;
    QCheckBox* GripCheck = nullptr;
    QRadioButton* KeepRadio = nullptr;
    QRadioButton* TaskRadio = nullptr;
    QPushButton* DefltButton = nullptr;
    QPushButton* CloseButton = nullptr;

    // Format page.
    QSpinBox* MarkLthUpDn = nullptr;
    QLineEdit* MarkLthEdit = nullptr;
    QLineEdit* MarkDisplayEdit = nullptr;
    QSpinBox* CostDecimUpDn = nullptr;
    QLineEdit* CostDisplayEdit = nullptr;
    QRadioButton* DecimRadio = nullptr;
    QRadioButton* FractRadio = nullptr;
    QSpinBox* DecimUpDn = nullptr;
    QLineEdit* DecimEdit = nullptr;
    QSpinBox* FractUpDn = nullptr;
    QLineEdit* FractEdit = nullptr;
    QLineEdit* DisplayEdit = nullptr;
    QRadioButton* FeetRadio = nullptr;
    QRadioButton* InchRadio = nullptr;
    QRadioButton* MaxSepRadio = nullptr;
    QRadioButton* MinSepRadio = nullptr;
    QCheckBox* HeaderCheck = nullptr;
    QPushButton* ColumnsButton = nullptr;
    QMenu* ColumnsPopup = nullptr;
    QAction* PieceColPop[6] = {};
    QAction* StockColPop[6] = {};
    QCheckBox* Sep1Check = nullptr;
    QCheckBox* Sep2Check = nullptr;
    QCheckBox* Sep4Check = nullptr;
    QCheckBox* Sep5Check = nullptr;
    QCheckBox* CostColCheck = nullptr;
    QPushButton* ApplyButton = nullptr;
    QPushButton* CurrentButton = nullptr;
    QPushButton* DefFormatButton = nullptr;

    // Pending format values (applied by ApplyFormatChanges).
    int PendingSizeAccuracy = 2;
    int PendingCostAccuracy = 2;
    int PendingSeparatorCode = 3;
    int PendingPieceColumnOrder = 0;
    int PendingStockColumnOrder = 0;

    // Help context of the page shown: 13 Optimizer, 5 Format.
    int HelpContext() const;

    // Shows the settings record in both pages.
    void ShowSettings();
    void ShowOptSettings(const OptimizerSettings& opt);
    // The Optimizer page as a record (length edits as shown).
    OptimizerSettings OptSettings() const;
    // Takes the three length edits as they stand into the settings record; an edit is otherwise
    // taken only when it is left, which a click in another window does not do.
    void TakeLengthEdits();

    // 0 good, 1 refused (the focus must stay), 2 refused again.
    int OptValidEdit(QLineEdit* edit);
    // True when the three length edits are good; false silently while a freshly refused edit
    // keeps the focus, else with the message.
    bool OptValidEditsAll();
    // Set when the last OptValidEditsAll stopped at a freshly refused edit.
    bool EditHeldFocus = false;

    void DefaultOptSet();
    void RestoreFormatSwitches(const FormatSettings& format);
    void ApplyFormatChanges();
    void CheckFormatChanges();
    bool FormatChangesPending() const;
    void UpdateMarkFormat();
    void UpdateCostFormat();
    void UpdateSizeFormat();
    void UpdateImportFormat();
    void MarkFormatNewStateLook();
    void CostFormatNewStateLook();
    void SizeFormatNewStateLook(bool readControls, bool setEnabled);
    void ImpColSepsNewState(QCheckBox* clicked);
    void MarkCellWidths(int quads);
    void IgnoreLastHints();
    void FormsShowHints(bool on);

    // The separator code of the check boxes, and back.
    static int SeparatorCode(bool space, bool tab, bool comma, bool semicolon);
    void SetSeparatorChecks(int code);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildOptimizerPage(QWidget* page);
    void BuildFormatPage(QWidget* page);
    // An optimizer control changed: the record, the stamp and the result colouring follow.
    void OptChanged();
    // The record changed: the settings stamp and the result colouring follow.
    void Restamp();
    void LengthEditLeft(QLineEdit* edit);
    void ReusEditChanged();
    bool ReadPendingFeet() const;
    bool ReadPendingFull() const;
    void ClearResultAfterFormat();
    void RevalidateTables();

    QString savedText_[3];
    bool showingSettings_ = false;
    bool placed_ = false;
    int lastPage_ = 0;
    bool busy_ = false;
};
