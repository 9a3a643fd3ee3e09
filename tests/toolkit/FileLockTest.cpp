/*
 * Checks what LockedFile and IsFileLocked tell a second opener, in the same process and in a
 * forked child, and what each open mode does to a file's contents. The lock depends on a
 * process-wide switch, so the tests that expect locking hold an ExclusiveMode object, and one test
 * leaves it out to show that nothing is locked then. Every test works on files in its own
 * temporary folder.
 */
#include "toolkit/FileLock.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using toolkit::IsFileLocked;
using toolkit::LockedFile;
using Mode = LockedFile::Mode;
using Status = LockedFile::Status;

namespace {

// The destructor sets the mode to false whatever it was before, so two of these must not be
// nested. Tests declare it first so that it is destroyed last, after their LockedFile objects.
struct ExclusiveMode {
    ExclusiveMode() { toolkit::SetExclusiveFileMode(true); }
    ~ExclusiveMode() { toolkit::SetExclusiveFileMode(false); }
};

// Runs check in a child process and returns its exit code.
template <class F> int inChild(F check)
{
    // The child starts with a copy of the parent's memory, so check sees the exclusive mode and
    // the captured names as they are at this moment.
    const pid_t pid = fork();
    // _exit leaves without unwinding the stack or running exit handlers, so the child does not
    // destroy its copies of the parent's test objects or run the remaining tests.
    if (pid == 0)
        _exit(check());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, which matches neither the 0 nor the 1 that the checks
    // return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(LockedFile, SecondOpenerFindsTheFileInUse)
{
    ExclusiveMode exclusive;
    testsupport::TempDir dir;
    const std::string ini = (dir / "stvrn.ini").string();
    testsupport::writeFile(ini, "line\r\n");

    LockedFile first;
    ASSERT_EQ(first.open(ini, Mode::Read), Status::Ok);
    EXPECT_TRUE(IsFileLocked(ini));
    for (Mode mode : {Mode::Read, Mode::Write, Mode::ReadWrite}) {
        LockedFile second;
        EXPECT_EQ(second.open(ini, mode), Status::InUse);
        EXPECT_FALSE(second.isOpen());
    }
    EXPECT_EQ(testsupport::readFile(ini), "line\r\n") << "a refused write must not empty the file";

    first.close();
    EXPECT_FALSE(IsFileLocked(ini));
    LockedFile third;
    EXPECT_EQ(third.open(ini, Mode::Read), Status::Ok);
}

TEST(LockedFile, AnotherProcessSeesTheLock)
{
    ExclusiveMode exclusive;
    testsupport::TempDir dir;
    const std::string ini = (dir / "stvrn.ini").string();
    LockedFile held;
    // Nothing has written the file yet: ReadWrite creates it.
    ASSERT_EQ(held.open(ini, Mode::ReadWrite), Status::Ok);

    EXPECT_EQ(inChild([&] { return IsFileLocked(ini) ? 1 : 0; }), 1);
    EXPECT_EQ(inChild([&] {
                  LockedFile other;
                  return other.open(ini, Mode::Write) == Status::InUse ? 1 : 0;
              }),
              1);
    held.close();
    EXPECT_EQ(inChild([&] { return IsFileLocked(ini) ? 1 : 0; }), 0);
}

TEST(LockedFile, WriteEmptiesAndReadWriteKeeps)
{
    ExclusiveMode exclusive;
    testsupport::TempDir dir;
    const std::string name = (dir / "a.txt").string();
    testsupport::writeFile(name, "old text");
    {
        LockedFile file;
        ASSERT_EQ(file.open(name, Mode::ReadWrite), Status::Ok);
        // Three bytes are read into four zeroed ones, so the last one ends the string for the
        // comparison.
        char buffer[4] = {};
        ASSERT_EQ(std::fread(buffer, 1, 3, file.stream()), 3u);
        EXPECT_STREQ(buffer, "old");
    }
    EXPECT_EQ(testsupport::readFile(name), "old text");
    {
        LockedFile file;
        ASSERT_EQ(file.open(name, Mode::Write), Status::Ok);
        // The text may sit in the stream's buffer until the file is closed at the end of this
        // block, so the contents are read only after it.
        std::fputs("new", file.stream());
    }
    EXPECT_EQ(testsupport::readFile(name), "new");
}

TEST(LockedFile, MissingFileFailsForReadingAndIsNotInUse)
{
    ExclusiveMode exclusive;
    testsupport::TempDir dir;
    const std::string name = (dir / "missing.ini").string();
    LockedFile file;
    EXPECT_EQ(file.open(name, Mode::Read), Status::Failed);
    EXPECT_EQ(file.error(), ENOENT);
    EXPECT_FALSE(IsFileLocked(name));
    // The same object is opened again after its failure. Write creates a missing file but not
    // missing folders.
    EXPECT_EQ(file.open((dir / "no/such/folder.ini").string(), Mode::Write), Status::Failed);
}

TEST(LockedFile, WithoutExclusiveModeNothingIsLocked)
{
    testsupport::TempDir dir;
    const std::string name = (dir / "a.txt").string();
    LockedFile first;
    LockedFile second;
    ASSERT_EQ(first.open(name, Mode::ReadWrite), Status::Ok);
    EXPECT_EQ(second.open(name, Mode::ReadWrite), Status::Ok);
    EXPECT_FALSE(IsFileLocked(name));
}

TEST(LockedFile, MovedFileKeepsTheLock)
{
    ExclusiveMode exclusive;
    testsupport::TempDir dir;
    const std::string name = (dir / "a.txt").string();
    LockedFile first;
    ASSERT_EQ(first.open(name, Mode::ReadWrite), Status::Ok);
    LockedFile moved = std::move(first);
    EXPECT_FALSE(first.isOpen());
    EXPECT_TRUE(moved.isOpen());
    EXPECT_TRUE(IsFileLocked(name));
    // Assigning an empty LockedFile must release the lock that the target held.
    moved = LockedFile();
    EXPECT_FALSE(IsFileLocked(name));
}
