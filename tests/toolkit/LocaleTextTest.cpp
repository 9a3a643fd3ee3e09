#include "toolkit/LocaleText.h"

#include <QDateTime>
#include <gtest/gtest.h>

// The long time of reports: hours, minutes and seconds as the system writes them, no zone.
TEST(LocaleText, LongTimeHasTheSecondsAndNoTimeZone)
{
    const QTime time(3, 38, 4);
    const QString text = toolkit::LongTimeText(time);
    EXPECT_TRUE(text.contains("38")) << text.toStdString();
    EXPECT_TRUE(text.contains("04")) << text.toStdString();
    const QString zone = QDateTime::currentDateTime().timeZoneAbbreviation();
    ASSERT_FALSE(zone.isEmpty());
    EXPECT_FALSE(text.contains(zone)) << text.toStdString();
    EXPECT_EQ(text, text.trimmed());
}
