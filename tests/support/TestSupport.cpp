/*
 * Gives tests a temporary folder, the roots of the source and build trees, whole-file reading and
 * writing, and a numeric locale with a decimal comma. CommaDecimals first tries an installed
 * locale and otherwise has localedef build one inside a TempDir. It changes the locale and
 * sometimes the environment of the whole process, so its lifetime has to enclose the code under
 * test.
 */
#include "TestSupport.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir()
{
    // create_directory returns false when the name is already taken, so an existing folder is
    // never adopted; another random number is tried instead.
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() / ("stavrin-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir()
{
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

static std::filesystem::path envPath(const char* name, const char* fallback)
{
    // A variable that is set but empty counts as unset.
    const char* value = std::getenv(name);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path(fallback);
}

std::filesystem::path sourceDir()
{
    return envPath("STAVRIN_SOURCE_DIR", ".");
}
std::filesystem::path binaryDir()
{
    return envPath("STAVRIN_BINARY_DIR", ".");
}

namespace {

// Leaves the locale switched when it succeeds.
bool CommaDecimalPoint(const char* locale)
{
    return std::setlocale(LC_NUMERIC, locale) && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

} // namespace

// The name is copied, because later setlocale calls may overwrite the string they return.
CommaDecimals::CommaDecimals() : saved_(std::setlocale(LC_NUMERIC, nullptr))
{
    if (CommaDecimalPoint("de_DE.UTF-8")) {
        active_ = true;
        return;
    }
    // A LOCPATH set by someone else is kept, which also lets the destructor remove only its own.
    if (std::getenv("LOCPATH"))
        return;
    // Built here from an ASCII character map and a numeric category of its own, so that neither
    // the system's locales nor their sources are needed.
    built_ = std::make_unique<TempDir>();
    std::string charmap = "<code_set_name> ASCII-COMMA\n<mb_cur_min> 1\n<mb_cur_max> 1\nCHARMAP\n";
    for (int c = 0; c < 128; ++c) {
        char line[32];
        // For c = 65 this gives "<U0041> \x41".
        std::snprintf(line, sizeof line, "<U%04X> \\x%02x\n", c, c);
        charmap += line;
    }
    writeFile(built_->path() / "ascii.cm", charmap + "END CHARMAP\n");
    writeFile(built_->path() / "comma.src",
              "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
    const std::string command = "localedef -c -i '" + (built_->path() / "comma.src").string() + "' -f '" +
                                (built_->path() / "ascii.cm").string() + "' '" +
                                (built_->path() / "comma").string() + "' >/dev/null 2>&1";
    // Exit code 1 only tells of the categories left out.
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return;
    ::setenv("LOCPATH", built_->path().c_str(), 1);
    active_ = CommaDecimalPoint("comma");
    if (!active_) {
        ::unsetenv("LOCPATH");
        std::setlocale(LC_NUMERIC, saved_.c_str());
    }
}

CommaDecimals::~CommaDecimals()
{
    // The folder is deleted after this body, when built_ is destroyed.
    std::setlocale(LC_NUMERIC, saved_.c_str());
    if (built_)
        ::unsetenv("LOCPATH");
}

std::string readFile(const std::filesystem::path& file)
{
    // A missing file gives an empty string, just as an empty one does.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace testsupport
