#pragma once

#include <QDate>
#include <QString>
#include <QTime>

namespace toolkit {

// Dates and times as reports and printed lists write them: the system's short date format and
// its long time format without the time zone.
QString ShortDateText(const QDate& date);
QString LongTimeText(const QTime& time);

} // namespace toolkit
