#pragma once

// TWaitFormSRS: the stock range scan's progress window, the twin of TWaitForm without its
// time label.

#include "engine/qt/WaitForm.h"

namespace engine {

class WaitFormSRS : public WaitForm {
    Q_OBJECT
public:
    explicit WaitFormSRS(QWidget* parent = nullptr);
};

} // namespace engine
