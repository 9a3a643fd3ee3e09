#include "toolkit/LocaleText.h"

#include <QLocale>
#include <QRegularExpression>

namespace toolkit {

QString ShortDateText(const QDate& date)
{
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

QString LongTimeText(const QTime& time)
{
    // The zone ("t", "tt", "ttt" ...) and the blanks before it are dropped from the format.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression("\\s*t+"));
    return QLocale::system().toString(time, format.trimmed());
}

} // namespace toolkit
