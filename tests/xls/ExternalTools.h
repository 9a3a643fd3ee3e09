#pragma once

#include "TestSupport.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Running the independent tools that judge the library's files (python with xlrd, LibreOffice,
// gnumeric, poppler) from tests.
namespace externaltools {

// The command's standard output and error; status gets pclose's result.
inline std::string Shell(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return "cannot run " + command;
    std::array<char, 4096> buffer{};
    while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    const int rc = pclose(pipe);
    if (status)
        *status = rc;
    return out;
}

// A path quoted for the shell (paths of the test folders hold no quotes).
inline std::string Quote(const std::filesystem::path& p)
{
    return "'" + p.string() + "'";
}

// The xlsbench tool of this build.
inline std::filesystem::path XlsbenchPath()
{
    return testsupport::binaryDir() / "bench/xlsbench";
}

// The same, quoted for the shell.
inline std::string Xlsbench()
{
    return Quote(XlsbenchPath());
}

// The class path of Apache POI's HSSF as Debian installs it (libapache-poi-java).
inline const char* PoiClassPath()
{
    return "/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:"
           "/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar";
}

// Whether a program is on the PATH.
inline bool Have(const char* tool)
{
    return Shell(std::string("command -v ") + tool + " >/dev/null && echo yes") == "yes\n";
}

// The fields of one line of comma-separated values with double quotes, as LibreOffice and
// gnumeric write them.
inline std::vector<std::string> CsvFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

} // namespace externaltools
