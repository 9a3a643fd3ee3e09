#pragma once

#include <QWidget>

// The multi-task scan window: one line of figures per task of a scan.
class TDemoMultiForm : public QWidget {
    Q_OBJECT
public:
    explicit TDemoMultiForm(QWidget* parent = nullptr);
};
