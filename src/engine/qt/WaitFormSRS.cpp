/*
 * Builds the base window with its time label hidden and its bar 241 pixels wide.
 */
#include "engine/qt/WaitFormSRS.h"

namespace engine {

WaitFormSRS::WaitFormSRS(QWidget* parent) : WaitForm(parent, false, 241)
{
    setObjectName("WaitFormSRS");
}

} // namespace engine
