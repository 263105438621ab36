#pragma once

#include <string>
#include <string_view>

namespace log4cplus {

/**
 * Appends text to out as the contents of a JSON string (RFC 8259).
 *
 * A quotation mark or reverse solidus gets a reverse solidus in front; the
 * control bytes 0x08, 0x09, 0x0A, 0x0C and 0x0D become \b, \t, \n, \f and \r;
 * every other byte below 0x20 becomes \u00xx with lower-case hex digits. All
 * bytes from 0x20 up are copied unchanged: the text is taken as it comes,
 * without checking that it is UTF-8.
 */
void appendJsonEscaped(std::string& out, std::string_view text);

} // namespace log4cplus
