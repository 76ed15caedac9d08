/*
 * Reads a whole string as a decimal integer with an optional minus; on failure out stays
 * untouched.
 */
#include "replay/integer_text.h"

#include <cstdint>

bool parseInteger(std::string_view text, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    if (text.empty() || text.size() > 20) return false;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        i = 1;
        if (text.size() == 1) return false;
    }
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        // Tested before multiplying, so value cannot overflow: after 922337203685477580 a 7 fits
        // and an 8 is refused, even for a negative number.
        if (value > (INT64_MAX - (c - '0')) / 10) return false;
        value = value * 10 + (c - '0');
    }
    if (negative && value == 0) return false;  // "-0" is no number a writer writes
    if (negative) value = -value;
    if (value < lo || value > hi) return false;
    out = value;
    return true;
}
