#pragma once

// File helpers for the launcher's end-to-end tests.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace palvorin::e2e {

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, removed with everything in it.
// Its path is canonical, as the launcher sees its own bundle.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return root; }

private:
    fs::path root;
};

std::string readFile(const fs::path& path);
// Writes the bytes, creating missing parent folders.
void writeFile(const fs::path& path, std::string_view bytes);
// Paths of everything below the folder, relative to it ("a", "a/b", ...).
std::set<std::string> listTree(const fs::path& folder);

} // namespace palvorin::e2e
