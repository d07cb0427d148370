#include "printable.h"

namespace {

// The marks and controls that change the order in which a terminal shows
// the text around them.
bool reordersText(char32_t code)
{
    return code == 0x061c || code == 0x200e || code == 0x200f || (code >= 0x202a && code <= 0x202e)
           || (code >= 0x2066 && code <= 0x2069);
}

} // namespace

std::string printableName(std::string_view text)
{
    std::string out;
    auto escape = [&out](unsigned char byte) {
        static const char hex[] = "0123456789abcdef";
        out += "\\x";
        out += hex[byte >> 4];
        out += hex[byte & 15];
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\\\";
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7f) {
            escape(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        // A UTF-8 sequence is kept whole when it is well formed (the shortest
        // form of a code point up to U+10FFFF, not a surrogate) and not a
        // control a terminal obeys: C1 (U+0080 to U+009F) or one that reorders
        // the text shown (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
        // U+2069).
        const std::size_t length = c >= 0xc0 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf7 ? 4 : 0;
        bool whole = length != 0 && i + length <= text.size();
        char32_t code = length == 2 ? c & 0x1f : length == 3 ? c & 0x0f : c & 0x07;
        for (std::size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            whole = (next & 0xc0) == 0x80;
            code = code << 6 | (next & 0x3f);
        }
        constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (whole)
            whole = code >= kShortest[length] && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff)
                    && !(code <= 0x9f) && !reordersText(code);
        if (!whole) {
            escape(c);
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}
