// Holds a Wine session open for the tests: asks for the desktop, which
// starts Wine's desktop process on this process's X display, says "ready"
// and sleeps until it is killed. The programs under test then start in a
// running session, each on an X server of its own, and none of them has the
// desktop tied to its own server, which a test stops when it ends.
#include <windows.h>

#include <cstdio>

int main() {
    if (GetDesktopWindow() == nullptr) {
        std::fputs("wine_session_keeper: no desktop window\n", stderr);
        return 2;
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
