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
    EXPECT_EQ(FolderPart("export/tempo.lay"), "export/");
    EXPECT_EQ(FolderPart("tempo.lay"), "");
}

} // namespace
