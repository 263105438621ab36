/*
 * Ties a temporary folder's life to an object and moves whole files as exact bytes, throwing when
 * a file cannot be opened or a write is seen to fail.
 */
#include "E2eFiles.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace palvorin::e2e {

ScratchFolder::ScratchFolder() {
    // mkdtemp overwrites the six X's in place, so it needs a writable string, which afterwards
    // holds the new folder's path.
    std::string pattern = (fs::temp_directory_path() / "palvorin-e2e.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    root = fs::canonical(pattern);
}

ScratchFolder::~ScratchFolder() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::set<std::string> listTree(const fs::path& folder) {
    std::set<std::string> entries;
    // A missing folder lists as empty; the iterator would throw on it.
    if (!fs::exists(folder))
        return entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries.insert(entry.path().lexically_relative(folder).string());
    return entries;
}

} // namespace palvorin::e2e
