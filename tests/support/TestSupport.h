#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace testsupport {

// A fresh folder below the system temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The source tree's root (for fixtures under tests/data) and the build tree's root.
std::filesystem::path sourceDir();
std::filesystem::path binaryDir();

// Numbers written and read by the C library take a comma as their decimal point while the object
// lives (LC_NUMERIC of de_DE.UTF-8, or of a locale built into a temporary folder when the system
// lacks it).
// active() is false when no such locale can be had.
class CommaDecimals {
public:
    CommaDecimals();
    ~CommaDecimals();
    CommaDecimals(const CommaDecimals&) = delete;
    CommaDecimals& operator=(const CommaDecimals&) = delete;

    bool active() const { return active_; }

private:
    std::string saved_;
    std::unique_ptr<TempDir> built_;
    bool active_ = false;
};

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& bytes);

} // namespace testsupport
