#pragma once

#include "TestSupport.h"
#include "toolkit/FileLock.h"

#include <QDir>
#include <QString>

#include <filesystem>
#include <map>
#include <string>

// A fresh program folder named by STAVRIN_HOME for one test; the current folder, the variable
// and the exclusive file mode come back at the end.
class ProgramHome {
public:
    ProgramHome() : savedFolder_(QDir::currentPath()), savedHome_(qgetenv("STAVRIN_HOME"))
    {
        path = QDir(QString::fromStdString(dir_.path().string())).canonicalPath();
        qputenv("STAVRIN_HOME", path.toUtf8());
    }
    ~ProgramHome()
    {
        QDir::setCurrent(savedFolder_);
        if (savedHome_.isNull())
            qunsetenv("STAVRIN_HOME");
        else
            qputenv("STAVRIN_HOME", savedHome_);
        toolkit::SetExclusiveFileMode(false);
    }
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;

    std::string file(const char* name) const { return (dir_.path() / name).string(); }
    QStringList entries() const { return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
    // Every file and folder below the program folder, with the files' contents.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path()))
            files[entry.path().string()] =
                entry.is_regular_file() ? testsupport::readFile(entry.path()) : "/";
        return files;
    }

    QString path;

private:
    testsupport::TempDir dir_;
    QString savedFolder_;
    QByteArray savedHome_;
};
