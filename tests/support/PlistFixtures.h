#pragma once

// Property lists built by hand, for shapes that libplist cannot write: nested
// far too deep, with cycles or shared containers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace palvorin::test {

// A binary property list ("bplist00") of ASCII strings, arrays and
// dictionaries. References are object numbers in the order of adding, so a
// container may refer to objects that are added after it.
class BinaryPlist {
public:
    std::size_t string(std::string_view ascii) {
        return add(marker(0x50, ascii.size()) + std::string(ascii));
    }

    std::size_t array(const std::vector<std::size_t>& items) {
        std::string object = marker(0xA0, items.size());
        for (std::size_t item : items)
            object += bigEndian(item, referenceSize);
        return add(object);
    }

    std::size_t dictionary(const std::vector<std::pair<std::size_t, std::size_t>>& entries) {
        std::string object = marker(0xD0, entries.size());
        for (const auto& entry : entries)
            object += bigEndian(entry.first, referenceSize);
        for (const auto& entry : entries)
            object += bigEndian(entry.second, referenceSize);
        return add(object);
    }

    std::size_t nextObject() const { return objects.size(); }

    // The whole list, with `top` as its top object.
    std::string bytes(std::size_t top = 0) const {
        std::string list = "bplist00";
        std::string offsets;
        for (const auto& object : objects) {
            offsets += bigEndian(list.size(), offsetSize);
            list += object;
        }
        const std::size_t table = list.size();
        list += offsets;
        list += std::string(6, '\0');
        list += static_cast<char>(offsetSize);
        list += static_cast<char>(referenceSize);
        list += bigEndian(objects.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
        return list;
    }

private:
    static constexpr std::size_t referenceSize = 4;
    static constexpr std::size_t offsetSize = 4;

    static std::string bigEndian(std::uint64_t value, std::size_t width) {
        std::string bytes(width, '\0');
        for (std::size_t i = width; i-- > 0; value >>= 8)
            bytes[i] = static_cast<char>(value & 0xFF);
        return bytes;
    }

    // The type's marker with the count, in its low four bits when it fits.
    static std::string marker(unsigned type, std::size_t count) {
        if (count < 15)
            return std::string(1, static_cast<char>(type | count));
        return std::string(1, static_cast<char>(type | 0x0F)) + "\x12" + bigEndian(count, 4);
    }

    std::size_t add(std::string object) {
        objects.push_back(std::move(object));
        return objects.size() - 1;
    }

    std::vector<std::string> objects;
};

// An information dictionary with CFBundleExecutable and, under "Nested",
// `arrays` (at least one) arrays each in the one before: the dictionary is at
// depth 1, the innermost array at depth 1 + arrays.
inline std::string nestedXmlInfoPlist(const std::string& executable, std::size_t arrays) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                       "<plist version=\"1.0\">\n<dict>\n"
                       "<key>CFBundleExecutable</key><string>" +
                       executable + "</string>\n<key>Nested</key>";
    text.reserve(text.size() + arrays * 15 + 32);
    for (std::size_t i = 0; i < arrays; ++i)
        text += "<array>";
    for (std::size_t i = 0; i < arrays; ++i)
        text += "</array>";
    return text + "\n</dict>\n</plist>\n";
}

inline std::string nestedBinaryInfoPlist(const std::string& executable, std::size_t arrays) {
    BinaryPlist list;
    const std::size_t top = list.dictionary({{1, 3}, {2, 4}});
    list.string("CFBundleExecutable");
    list.string("Nested");
    list.string(executable);
    for (std::size_t i = 1; i < arrays; ++i)
        list.array({list.nextObject() + 1});
    list.array({});
    return list.bytes(top);
}

} // namespace palvorin::test
