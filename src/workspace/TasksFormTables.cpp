// The main window's pieces, stock and stock-range tables.
#include "TasksForm.h"

void TTasksForm::CreateTables() {}

void TTasksForm::GridHeads() {}

void TTasksForm::BoxLeaveGrid() {}

void TTasksForm::CntLeaveGrid() {}

void TTasksForm::srsLeaveGrid() {}
