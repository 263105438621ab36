/*
 * Measures how deeply a property list nests without building it, so the cost of a hostile or
 * broken list is bounded before it is parsed. plistNesting picks one of two readers by asking
 * libplist which format it would use. XmlScan moves a position from one '<' to the next and keeps
 * a stack of open element names, whose height is the depth. BinaryWalk first checks the trailer,
 * then follows object references recursively, spending a shared step budget. In both, the first
 * result other than Fits ends the work and is returned unchanged.
 */
#include "Platform/PlistNesting.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <plist/plist.h>

namespace platform {
namespace {

// Element nesting of an XML text. Markup that libplist might read another
// way than XML does (a '<' inside a tag, a quote open at a '>', an end tag
// that closes nothing open) makes the text unwalkable, so that no reading of
// it can hide tags from the count.
class XmlScan {
public:
    XmlScan(std::string_view text, std::size_t maxDepth) : _text(text), _maxDepth(maxDepth) {}

    PlistNesting run() {
        // Each call to markup that returns Fits leaves the position after the markup it read, so
        // the search moves forward and the loop ends.
        while ((_position = _text.find('<', _position)) != std::string_view::npos) {
            const PlistNesting nesting = markup();
            if (nesting != PlistNesting::Fits) {
                return nesting;
            }
        }
        // An element still open at the end of the text means that its end tag never came.
        return _open.empty() ? PlistNesting::Fits : PlistNesting::Unwalkable;
    }

private:
    PlistNesting markup() {
        const std::string_view rest = _text.substr(_position);
        // Comments and CDATA sections also begin with "<!", so they are tested before the general
        // case. Otherwise a comment would end at its first '>' and the tags written inside it
        // would be counted.
        if (rest.starts_with("<!--")) {
            return skipPast("-->");
        }
        if (rest.starts_with("<![CDATA[")) {
            return skipPast("]]>");
        }
        if (rest.starts_with("<?")) {
            return skipPast("?>");
        }
        if (rest.starts_with("<!")) {
            return skipPast(">");
        }
        return tag();
    }

    // Moves past the end mark, so a '<' inside a comment or CDATA section is not taken for a tag.
    // Without an end mark the rest of the text has no certain reading.
    PlistNesting skipPast(std::string_view end) {
        const std::size_t found = _text.find(end, _position + 2);
        if (found == std::string_view::npos) {
            return PlistNesting::Unwalkable;
        }
        _position = found + end.size();
        return PlistNesting::Fits;
    }

    // The position of the '>' that ends the tag at _position, or none.
    std::optional<std::size_t> tagEnd() const {
        char quote = 0;
        for (std::size_t i = _position + 1; i < _text.size(); ++i) {
            const char c = _text[i];
            if (c == '<' || (c == '>' && quote != 0)) {
                return std::nullopt;
            }
            if (c == '>') {
                return i;
            }
            if (quote == 0 && (c == '"' || c == '\'')) {
                // Only the same quote character closes the value: in "it's" the apostrophe is
                // plain text.
                quote = c;
            } else if (c == quote) {
                quote = 0;
            }
        }
        return std::nullopt;
    }

    PlistNesting tag() {
        const std::optional<std::size_t> end = tagEnd();
        if (!end) {
            return PlistNesting::Unwalkable;
        }
        const std::string_view inside = _text.substr(_position + 1, *end - _position - 1);
        // The position moves on before the tag is judged; `inside` is a view of the text and stays
        // valid.
        _position = *end + 1;
        if (inside.starts_with("/")) {
            return closeElement(nameOf(inside.substr(1)));
        }
        // A self-closing tag has no end tag to wait for, so it is not put on the stack.
        if (inside.ends_with("/")) {
            return PlistNesting::Fits;
        }
        _open.push_back(nameOf(inside));
        // The extra one is for the <plist> element. With a limit of 2, plist, array and string may
        // be open together; a fourth open element is too deep.
        return _open.size() > _maxDepth + 1 ? PlistNesting::TooDeep : PlistNesting::Fits;
    }

    // Only the innermost open element may close, so overlapping elements such as <a><b></a></b>
    // are refused.
    PlistNesting closeElement(std::string_view name) {
        if (_open.empty() || _open.back() != name) {
            return PlistNesting::Unwalkable;
        }
        _open.pop_back();
        return PlistNesting::Fits;
    }

    // Cuts at the first blank or slash, so `plist version="1.0"` gives `plist`; with neither, the
    // whole text is the name.
    static std::string_view nameOf(std::string_view inside) {
        return inside.substr(0, inside.find_first_of(" \t\r\n/"));
    }

    std::string_view _text;
    std::size_t _maxDepth;
    std::size_t _position = 0;
    // Names of the open elements, outermost first, as views into _text.
    std::vector<std::string_view> _open;
};

// Object nesting of a binary list ("bplist00"), read as libplist reads it:
// a 32-byte trailer, an offset table, and objects between the header and
// that table. Only arrays, sets and dictionaries hold references.
class BinaryWalk {
public:
    BinaryWalk(std::string_view bytes, std::size_t maxDepth) : _bytes(bytes), _maxDepth(maxDepth) {}

    PlistNesting run() {
        if (!readTrailer()) {
            return PlistNesting::Unwalkable;
        }
        return visit(_topObject, 1);
    }

private:
    static constexpr std::size_t headerSize = 8;
    static constexpr std::size_t trailerSize = 32;

    // The big-endian number of `width` bytes at `offset`, if they lie before
    // `end`.
    std::optional<std::uint64_t> number(std::uint64_t offset, std::uint64_t width,
                                        std::uint64_t end) const {
        // Testing offset against end first keeps the subtraction from wrapping below zero.
        if (width == 0 || width > 8 || offset > end || end - offset < width) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (std::uint64_t i = 0; i < width; ++i) {
            // The first byte is the most significant: 01 02 gives 1 * 256 + 2 = 258.
            value = (value << 8) | static_cast<unsigned char>(_bytes[offset + i]);
        }
        return value;
    }

    bool readTrailer() {
        if (_bytes.size() < headerSize + trailerSize) {
            return false;
        }
        const std::uint64_t trailer = _bytes.size() - trailerSize;
        _offsetSize = static_cast<unsigned char>(_bytes[trailer + 6]);
        _referenceSize = static_cast<unsigned char>(_bytes[trailer + 7]);
        const auto objects = number(trailer + 8, 8, _bytes.size());
        const auto top = number(trailer + 16, 8, _bytes.size());
        const auto table = number(trailer + 24, 8, _bytes.size());
        // The order matters: the sizes are known to be nonzero before the division, and the table
        // to start no later than the trailer before the subtraction. With the trailer at 68, the
        // table at 60 and 1-byte offsets, at most 8 objects fit. A count of zero fails too, as no
        // top index is below it.
        if (_offsetSize == 0 || _offsetSize > 8 || _referenceSize == 0 || _referenceSize > 8 ||
            *table < headerSize || *table > trailer || *top >= *objects ||
            *objects > (trailer - *table) / _offsetSize) {
            return false;
        }
        _objectCount = *objects;
        _topObject = *top;
        _offsetTable = *table;
        // One step for each reference that fits between header and table, plus one for the top
        // object. An array holding only itself in bytes 8 and 9, with the table at 10, gets 3
        // steps, so its cycle ends at the fourth visit.
        _stepsLeft = (_offsetTable - headerSize) / _referenceSize + 1;
        return true;
    }

    // Depth is tested first, which also bounds the recursion of this walk. Every visit that passes
    // the checks costs a step, even to an object seen before, so shared containers use up the
    // budget.
    PlistNesting visit(std::uint64_t object, std::size_t depth) {
        if (depth > _maxDepth) {
            return PlistNesting::TooDeep;
        }
        if (_stepsLeft == 0 || object >= _objectCount) {
            return PlistNesting::Unwalkable;
        }
        --_stepsLeft;
        const auto offset =
            number(_offsetTable + object * _offsetSize, _offsetSize, _bytes.size() - trailerSize);
        // An object has to start after the header and before the offset table.
        if (!offset || *offset < headerSize || *offset >= _offsetTable) {
            return PlistNesting::Unwalkable;
        }
        return visitContent(*offset, depth);
    }

    PlistNesting visitContent(std::uint64_t offset, std::size_t depth) {
        const auto marker = static_cast<unsigned char>(_bytes[offset]);
        const unsigned kind = marker & 0xF0u;
        // Other kinds hold no references, so they are leaves and their content is not examined.
        if (kind != 0xA0u && kind != 0xC0u && kind != 0xD0u) {
            return PlistNesting::Fits;
        }
        std::uint64_t position = offset + 1;
        const std::optional<std::uint64_t> count = countOf(marker, position);
        // A dictionary stores a key reference and a value reference for each entry. Dividing the
        // room left, instead of multiplying the count, keeps a huge count from overflowing: 10
        // bytes of 1-byte references hold at most 5 entries.
        const std::uint64_t references = kind == 0xD0u ? 2 : 1;
        if (!count || *count > (_offsetTable - position) / _referenceSize / references) {
            return PlistNesting::Unwalkable;
        }
        return visitReferences(position, *count * references, depth + 1);
    }

    // A container's count: in the marker's low four bits, or, when they are
    // all set, in the integer object that follows (1, 2, 4 or 8 bytes).
    std::optional<std::uint64_t> countOf(unsigned char marker, std::uint64_t& position) const {
        // A small count leaves position alone. For the bytes AF 10 14 the count is 0x14, or 20,
        // and position moves two bytes on, to the first reference.
        if ((marker & 0x0Fu) != 0x0Fu) {
            return marker & 0x0Fu;
        }
        const auto integer = number(position, 1, _offsetTable);
        if (!integer || (*integer & 0xF0u) != 0x10u || (*integer & 0x0Fu) > 3) {
            return std::nullopt;
        }
        const std::uint64_t width = std::uint64_t{1} << (*integer & 0x0Fu);
        const auto count = number(position + 1, width, _offsetTable);
        position += 1 + width;
        return count;
    }

    // Dictionary keys are visited like values, at the same depth.
    PlistNesting visitReferences(std::uint64_t position, std::uint64_t count, std::size_t depth) {
        for (std::uint64_t i = 0; i < count; ++i) {
            const auto child = number(position + i * _referenceSize, _referenceSize, _offsetTable);
            const PlistNesting nesting = child ? visit(*child, depth) : PlistNesting::Unwalkable;
            if (nesting != PlistNesting::Fits) {
                return nesting;
            }
        }
        return PlistNesting::Fits;
    }

    std::string_view _bytes;
    std::size_t _maxDepth;
    std::uint64_t _offsetSize = 0;
    std::uint64_t _referenceSize = 0;
    std::uint64_t _objectCount = 0;
    std::uint64_t _topObject = 0;
    std::uint64_t _offsetTable = 0;
    // Shared by the whole walk and not given back when a visit returns.
    std::uint64_t _stepsLeft = 0;
};

} // namespace

PlistNesting plistNesting(std::string_view bytes, std::size_t maxDepth) {
    // libplist takes the length as 32 bits; a larger size would be cut by the cast below, and the
    // check would see a different length from the real one.
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        return PlistNesting::Unwalkable;
    }
    // libplist reads a list as binary exactly when plist_is_binary says so.
    if (plist_is_binary(bytes.data(), static_cast<uint32_t>(bytes.size())) != 0) {
        return BinaryWalk(bytes, maxDepth).run();
    }
    return XmlScan(bytes, maxDepth).run();
}

} // namespace platform
