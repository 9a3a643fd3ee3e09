/*
 * Runs tables of file names through the functions that name export files. ProposedExportName drops
 * the folder and the last extension of the task and appends an ending. AutomaticExportName puts
 * such a name into the folder of the last export and falls back to "export" when there is no
 * usable folder. The last test chains the two.
 */
#include "workspace/core/ExportNames.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportNames, ProposedName)
{
    struct Case {
        const char* task;
        const char* extension;
        const char* name;
    };
    const Case cases[] = {
        {"tasks/task0.tsk", ".xls", "task0.xls"},
        {"tasks/task0.tsk", ".htm", "task0.htm"},
        {"task0.tsk", ".xls", "task0.xls"},
        {"/home/user/jobs/door.frames.tsk", ".htm", "door.frames.htm"}, // only the last extension
        {"tasks/noext", ".xls", "noext.xls"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProposedExportName(c.task, c.extension), c.name) << c.task;
}

TEST(ExportNames, AutomaticNameStaysInAFolder)
{
    struct Case {
        const char* lastExport;
        const char* name;
    };
    const Case cases[] = {
        {"export/tempo.lay", "export/task0.xls"},
        {"export/sub/last.htm", "export/sub/task0.xls"},
        {"/srv/out/last.xls", "/srv/out/task0.xls"},
        // Without a folder: the export folder, not the root of the file system.
        {"tempo.lay", "export/task0.xls"},
        {"", "export/task0.xls"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutomaticExportName(c.lastExport, "task0.xls"), c.name) << c.lastExport;
}

TEST(ExportNames, FolderOfTheLastExportAndTheTasksName)
{
    struct Case {
        const char* lastExport;
        const char* task;
        // Appended as it stands, so it may carry a suffix before the dot: "door" and "-TS.csv"
        // give "door-TS.csv".
        const char* ending;
        const char* automatic;
    };
    const Case cases[] = {
        {"export/tempo.lay", "tasks/door.tsk", ".sol", "export/door.sol"},
        {"export/tempo.lay", "tasks/door.tsk", ".lay", "export/door.lay"},
        {"export/tempo.lay", "tasks/door.tsk", ".csv", "export/door.csv"},
        {"export/tempo.lay", "tasks/door.tsk", ".lab", "export/door.lab"},
        {"old exports/x.sol", "door.tsk", "-EL.dgx", "old exports/door-EL.dgx"},
        {"/data/out/x.sol", "tasks/door", "-TS.csv", "/data/out/door-TS.csv"},
        {"export/sub/x.lab", "tasks/my.door.tsk", ".sol", "export/sub/my.door.sol"},
        // A last export without a folder (or in the root) goes to the export folder.
        {"tempo.lay", "tasks/door.tsk", ".sol", "export/door.sol"},
        {"", "tasks/door.tsk", ".lab", "export/door.lab"},
        {"/tempo.lay", "tasks/door.tsk", ".lay", "export/door.lay"},
    };
    // With "old exports/x.sol", "door.tsk" and "-EL.dgx" the inner call gives "door-EL.dgx" and
    // the outer one "old exports/door-EL.dgx". From the last export just the folder is used, its
    // own name x.sol is dropped.
    for (const Case& c : cases)
        EXPECT_EQ(AutomaticExportName(c.lastExport, ProposedExportName(c.task, c.ending)), c.automatic)
            << c.lastExport;
    EXPECT_EQ(ProposedExportName("tasks/door.tsk", "-EL.dgx"), "door-EL.dgx");
    // The drive letter stays part of the folder, and the slash before the file name is left off.
    EXPECT_EQ(ExportFolder("D:/work/exp/a.xls"), "D:/work/exp");
}

} // namespace
