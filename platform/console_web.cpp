#include "platform/console.h"

#include <emscripten.h>

#include <cstdio>

namespace {

// The page shows the text as it comes, part lines too ("Loading texture
// sand.raw..." before its "OK"); the runtime's own output would break the
// line at each flush. Without a page (Node.js) the streams take it.
EM_JS(int, pageConsoleWrite, (const char* text, int length, int toError), {
    if (typeof Module['thalassorConsole'] !== 'function') return 0;
    Module['thalassorConsole'](UTF8ToString(text, length), toError !== 0);
    return 1;
});

void write(std::FILE* stream, const char* text, std::size_t length) {
    if (pageConsoleWrite(text, static_cast<int>(length), stream == stderr ? 1 : 0)) return;
    std::fwrite(text, 1, length, stream);
    std::fflush(stream);
}

}  // namespace

void platformWriteConsole(const char* text, std::size_t length) { write(stdout, text, length); }

void platformWriteConsoleError(const char* text, std::size_t length) {
    write(stderr, text, length);
}
