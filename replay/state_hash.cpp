/*
 * Writes the state as text, then folds its bytes into one number, so any change in the printed
 * text counts.
 */
#include "replay/state_hash.h"

#include "replay/world_json.h"

std::uint64_t fnv1a64(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325u;  // offset basis
    for (char c : bytes) {
        // Without the cast, a signed char of 0x80 or more would flip the upper 56 bits too.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;  // prime
    }
    return hash;
}

void writeStateLine(std::string& out, std::int64_t tick, const ProgramState& program) {
    // appendWorldJson only appends; a reused scratch would otherwise hash its old line too.
    out.clear();
    WorldJsonOptions options;
    options.bubbleSlots = true;  // as --bubbles prints it
    appendWorldJson(out, tick, program, options);
}

std::uint64_t stateHash(std::int64_t tick, const ProgramState& program, std::string& scratch) {
    writeStateLine(scratch, tick, program);
    return fnv1a64(scratch);
}
