#include "RemoteLog/JsonEscape.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace log4cplus {

namespace {

// The scan reads eight bytes at a time as one integer (SWAR), which is fast
// on every target without intrinsics.
using Word = std::uint64_t;

constexpr Word ones = 0x0101010101010101;
constexpr Word highBits = 0x8080808080808080;
constexpr Word spaces = ones * 0x20;

// Sets the high bit of every byte of w that needs an escape, and no other.
// Each byte is handled on its low seven bits, so no carry crosses bytes.
constexpr Word escapeMask(Word w) {
    const Word low = w & ~highBits;
    const Word notControl = low + ones * (0x80 - 0x20);
    const Word notQuote = (low ^ (ones * '"')) + ones * 0x7F;
    const Word notBackslash = (low ^ (ones * '\\')) + ones * 0x7F;
    return ~((notControl & notQuote & notBackslash) | w) & highBits;
}

Word load(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Loads the n < 8 bytes at p, padded with blanks, which never need escaping.
Word loadTail(const char* p, std::size_t n) {
    Word w = spaces;
    std::memcpy(&w, p, n);
    return w;
}

// Index of the first byte, in memory order, that a non-zero mask flags.
std::size_t firstFlagged(Word mask) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
    }
}

// The first byte of [p, end) that needs an escape, or end.
const char* findEscape(const char* p, const char* end) {
    constexpr std::size_t block = 4 * sizeof(Word);
    while (static_cast<std::size_t>(end - p) >= block) {
        const Word m0 = escapeMask(load(p));
        const Word m1 = escapeMask(load(p + 8));
        const Word m2 = escapeMask(load(p + 16));
        const Word m3 = escapeMask(load(p + 24));
        if ((m0 | m1 | m2 | m3) != 0) {
            if (m0 != 0) {
                return p + firstFlagged(m0);
            }
            if (m1 != 0) {
                return p + 8 + firstFlagged(m1);
            }
            if (m2 != 0) {
                return p + 16 + firstFlagged(m2);
            }
            return p + 24 + firstFlagged(m3);
        }
        p += block;
    }
    while (static_cast<std::size_t>(end - p) >= sizeof(Word)) {
        if (const Word m = escapeMask(load(p)); m != 0) {
            return p + firstFlagged(m);
        }
        p += sizeof(Word);
    }
    if (p != end) {
        if (const Word m = escapeMask(loadTail(p, static_cast<std::size_t>(end - p))); m != 0) {
            return p + firstFlagged(m);
        }
    }
    return end;
}

struct Escape {
    std::array<char, 6> text;
    std::size_t size;
};

constexpr std::array<Escape, 0x20> controlEscapes = [] {
    constexpr char hex[] = "0123456789abcdef";
    std::array<Escape, 0x20> table{};
    for (std::size_t c = 0; c < table.size(); ++c) {
        table[c] = {{'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]}, 6};
    }
    constexpr std::pair<char, char> shortForms[] = {
        {'\b', 'b'}, {'\t', 't'}, {'\n', 'n'}, {'\f', 'f'}, {'\r', 'r'}};
    for (const auto& [control, letter] : shortForms) {
        table[static_cast<unsigned char>(control)] = {{'\\', letter}, 2};
    }
    return table;
}();

// Appends the escape of one byte that escapeMask flags.
void appendEscape(std::string& out, char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < controlEscapes.size()) {
        const Escape& escape = controlEscapes[byte];
        out.append(escape.text.data(), escape.size);
    } else {
        const char pair[] = {'\\', c};
        out.append(pair, sizeof pair);
    }
}

} // namespace

void appendJsonEscaped(std::string& out, std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (true) {
        const char* const stop = findEscape(p, end);
        out.append(p, static_cast<std::size_t>(stop - p));
        if (stop == end) {
            return;
        }
        appendEscape(out, *stop);
        p = stop + 1;
    }
}

} // namespace log4cplus
