/*
 * Checks how ProgramFolder chooses between the STAVRIN_HOME variable and the folder of the
 * executable, and how it tidies the variable's path.
 */
#include "toolkit/ProgramFolder.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

// Sets the variable for a scope and puts the old value back. A null array means unset, which
// differs from a variable set to an empty text. Nested objects undo their changes in reverse
// order.
struct HomeVariable {
    explicit HomeVariable(const QByteArray& value) : old_(qgetenv("STAVRIN_HOME"))
    {
        if (value.isNull())
            qunsetenv("STAVRIN_HOME");
        else
            qputenv("STAVRIN_HOME", value);
    }
    ~HomeVariable()
    {
        if (old_.isNull())
            qunsetenv("STAVRIN_HOME");
        else
            qputenv("STAVRIN_HOME", old_);
    }
    QByteArray old_;
};

} // namespace

TEST(ProgramFolder, IsTheExecutablesFolderWithoutTheVariable)
{
    HomeVariable home(QByteArray{});
    EXPECT_EQ(toolkit::ProgramFolder(), QCoreApplication::applicationDirPath());
    HomeVariable empty("");
    EXPECT_EQ(toolkit::ProgramFolder(), QCoreApplication::applicationDirPath());
}

TEST(ProgramFolder, FollowsTheVariableAbsoluteAndWithoutTrailingSlash)
{
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.path().string());
    {
        HomeVariable home((path + "/").toUtf8());
        EXPECT_EQ(toolkit::ProgramFolder(), QDir::cleanPath(path));
    }
    const QString saved = QDir::currentPath();
    QDir::setCurrent(path);
    {
        // A relative value counts from the current folder and is cleaned: "sub/../data" becomes
        // data under path, though no folder sub was made.
        HomeVariable home("sub/../data");
        EXPECT_EQ(toolkit::ProgramFolder(), QDir(path).absoluteFilePath("data"));
    }
    QDir::setCurrent(saved);
}
