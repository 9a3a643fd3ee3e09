#pragma once

// Subcommands of xlsbench. A subcommand file registers itself at start-up:
//   static const bool registered = registerCommand({"name", "ARGS...", runName});
// run receives argv[0] = the subcommand's name and returns the exit status.

struct XlsBenchCommand {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

bool registerCommand(const XlsBenchCommand& command);
