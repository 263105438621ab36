#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// How a property list nests, found without building it. libplist recurses
// over the nesting when it reads and frees a list, so a deep one has to be
// turned away before libplist sees it.
enum class PlistNesting {
    Fits,       // nests no deeper than asked
    TooDeep,    // nests deeper
    Unwalkable, // cannot be followed safely: broken, or expands past its size
};

// The top value is at depth 1, each value in a container one deeper. An XML
// list is scanned tag by tag (its <plist> element adds one level). A binary
// list is walked from its top object through the object table, in at most as
// many steps as the table has room for references: cycles and shared
// containers can make neither this walk nor libplist's long.
PlistNesting plistNesting(std::string_view bytes, std::size_t maxDepth);

} // namespace platform
