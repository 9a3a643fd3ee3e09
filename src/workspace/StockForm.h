#pragma once

#include <QWidget>

class TProgram;

// The stock page: the stock material inventory and the piece samples list (modeless).
class TStockForm : public QWidget {
    Q_OBJECT
public:
    explicit TStockForm(TProgram& program, QWidget* parent = nullptr);

    TProgram& Program;

    // Save the inventory and the sample list at exit; false when cancelled or failed.
    virtual bool SaveStock(bool onlyIfChanged, bool askFirst);
    virtual bool SaveSampl(bool onlyIfChanged, bool askFirst);
};
