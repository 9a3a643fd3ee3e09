// Writes the default initial settings file, as the program itself writes it, to the path given.
#include "workspace/core/Settings.h"
#include "workspace/core/SettingsFiles.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <stvrn.ini>\n", argv[0]);
        return 2;
    }
    IniSettings ini;
    DefaultIniSet(ini);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << IniSettingsText(ini);
    return out.good() ? 0 : 1;
}
