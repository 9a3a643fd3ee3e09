// links: xls xls_cfb xls_read
// xlsbench: a driver for the spreadsheet library. "xlsbench SUBCOMMAND ARGS..."; each
// subcommand lives in xlsbench/<Name>.cpp and registers itself (see xlsbench/XlsBench.h).

#include "xlsbench/XlsBench.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::vector<XlsBenchCommand>& commands()
{
    static std::vector<XlsBenchCommand> list;
    return list;
}

void usage()
{
    std::fprintf(stderr, "usage: xlsbench SUBCOMMAND ARGS...\n");
    for (const XlsBenchCommand& c : commands())
        std::fprintf(stderr, "  xlsbench %s %s\n", c.name, c.usage);
}

} // namespace

bool registerCommand(const XlsBenchCommand& command)
{
    commands().push_back(command);
    return true;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        usage();
        return 2;
    }
    for (const XlsBenchCommand& c : commands())
        if (std::strcmp(c.name, argv[1]) == 0)
            return c.run(argc - 1, argv + 1);
    std::fprintf(stderr, "xlsbench: unknown subcommand '%s'\n", argv[1]);
    usage();
    return 2;
}
