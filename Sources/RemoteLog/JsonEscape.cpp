#include "RemoteLog/JsonEscape.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace log4cplus {

namespace {

// Texts are scanned in eight-byte words handled as integers (SWAR) and, over
// long clean stretches, in blocks that compilers vectorise: fast on every
// target without intrinsics.
using Word = std::uint64_t;

constexpr Word ones = 0x0101010101010101;
constexpr Word highBits = 0x8080808080808080;
constexpr std::size_t wordSize = sizeof(Word);
constexpr std::size_t quadSize = 4 * wordSize;
constexpr std::size_t blockSize = 64;

// Sets the high bit of every byte of w that needs an escape, and no other.
// Each byte is handled on its low seven bits, so no carry crosses bytes.
constexpr Word escapeMask(Word w) {
    const Word low = w & ~highBits;
    const Word notControl = low + ones * (0x80 - 0x20);
    const Word notQuote = (low ^ (ones * '"')) + ones * 0x7F;
    const Word notBackslash = (low ^ (ones * '\\')) + ones * 0x7F;
    return ~((notControl & notQuote & notBackslash) | w) & highBits;
}

// The eight bytes at p, the first in the lowest bits on any target.
Word load(const char* p) {
    Word w = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&w, p, sizeof w);
    } else {
        for (std::size_t i = 0; i < wordSize; ++i) {
            w |= Word{static_cast<unsigned char>(p[i])} << (8 * i);
        }
    }
    return w;
}

// Index of the first byte that a non-zero mask flags.
std::size_t firstFlagged(Word mask) {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
}

// The first byte of the four words at p that needs an escape, or nullptr.
const char* findInQuad(const char* p) {
    const Word m0 = escapeMask(load(p));
    const Word m1 = escapeMask(load(p + wordSize));
    const Word m2 = escapeMask(load(p + 2 * wordSize));
    const Word m3 = escapeMask(load(p + 3 * wordSize));
    if ((m0 | m1 | m2 | m3) == 0) {
        return nullptr;
    }
    if (m0 != 0) {
        return p + firstFlagged(m0);
    }
    if (m1 != 0) {
        return p + wordSize + firstFlagged(m1);
    }
    if (m2 != 0) {
        return p + 2 * wordSize + firstFlagged(m2);
    }
    return p + 3 * wordSize + firstFlagged(m3);
}

// Whether no byte of the block at p needs an escape. The loop has no early
// exit, so compilers turn it into vector code for any target.
bool blockIsClean(const char* p) {
    unsigned char flagged = 0;
    for (std::size_t i = 0; i < blockSize; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        flagged |= static_cast<unsigned char>((c < 0x20) | (c == '"') | (c == '\\'));
    }
    return flagged == 0;
}

// Whether a byte needs an escape, for texts shorter than a word.
constexpr std::array<bool, 256> needsEscape = [] {
    std::array<bool, 256> table{};
    for (std::size_t c = 0; c < 0x20; ++c) {
        table[c] = true;
    }
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

std::size_t remaining(const char* p, const char* end) {
    return static_cast<std::size_t>(end - p);
}

// The first byte of [begin, end) that needs an escape, or end.
const char* findEscape(const char* begin, const char* end) {
    const char* p = begin;
    // Escapes tend to come close together, and short texts do not pay for
    // the block test: the first bytes are looked at word by word.
    for (int i = 0; i < 2 && remaining(p, end) >= quadSize; ++i, p += quadSize) {
        if (const char* escape = findInQuad(p)) {
            return escape;
        }
    }
    while (remaining(p, end) >= blockSize && blockIsClean(p)) {
        p += blockSize;
    }
    for (; remaining(p, end) >= quadSize; p += quadSize) {
        if (const char* escape = findInQuad(p)) {
            return escape;
        }
    }
    for (; remaining(p, end) >= wordSize; p += wordSize) {
        if (const Word mask = escapeMask(load(p)); mask != 0) {
            return p + firstFlagged(mask);
        }
    }
    if (p == end) {
        return end;
    }
    if (remaining(begin, end) >= wordSize) {
        // The last word overlaps bytes already found clean.
        const Word mask = escapeMask(load(end - wordSize));
        return mask != 0 ? end - wordSize + firstFlagged(mask) : end;
    }
    while (p != end && !needsEscape[static_cast<unsigned char>(*p)]) {
        ++p;
    }
    return p;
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

// Appends the escape of one byte that needs one.
void appendEscape(std::string& out, char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < controlEscapes.size()) {
        out.append(controlEscapes[byte].text.data(), controlEscapes[byte].size);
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
        const char* const escape = findEscape(p, end);
        out.append(p, remaining(p, escape));
        if (escape == end) {
            return;
        }
        appendEscape(out, *escape);
        p = escape + 1;
    }
}

} // namespace log4cplus
