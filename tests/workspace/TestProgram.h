#pragma once

// A program object whose folder is a fresh temporary folder (named by STAVRIN_HOME); the current
// folder, the variable and the exclusive file mode come back when it ends.

#include "TestSupport.h"
#include "toolkit/FileLock.h"
#include "workspace/Program.h"

#include <QDir>

#include <memory>

class TestProgram {
public:
    TestProgram() : savedFolder_(QDir::currentPath()), savedHome_(qgetenv("STAVRIN_HOME"))
    {
        qputenv("STAVRIN_HOME", QByteArray::fromStdString(dir_.path().string()));
        program_ = std::make_unique<TProgram>();
    }
    ~TestProgram()
    {
        program_.reset();
        QDir::setCurrent(savedFolder_);
        if (savedHome_.isNull())
            qunsetenv("STAVRIN_HOME");
        else
            qputenv("STAVRIN_HOME", savedHome_);
        toolkit::SetExclusiveFileMode(false);
    }
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    TProgram& operator*() { return *program_; }
    TProgram* operator->() { return program_.get(); }

private:
    testsupport::TempDir dir_;
    QString savedFolder_;
    QByteArray savedHome_;
    std::unique_ptr<TProgram> program_;
};
