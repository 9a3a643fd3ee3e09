#pragma once

#include <filesystem>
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

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& bytes);

} // namespace testsupport
