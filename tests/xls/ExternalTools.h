#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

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

// Whether a program is on the PATH.
inline bool Have(const char* tool)
{
    return Shell(std::string("command -v ") + tool + " >/dev/null && echo yes") == "yes\n";
}

} // namespace externaltools
