// preview_window W H: a window of another client, as a screensaver's
// settings dialog makes its preview pane: it creates and maps a W x H
// window, prints its id, then follows commands on standard input, one a
// line: "resize W H", "destroy" (the window goes, the client stays) and
// "quit". Each command is answered with "ok" once the server has done it.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: preview_window WIDTH HEIGHT\n");
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "preview_window: the size must be positive\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "preview_window: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    // A plain black window of the default visual, as a dialog's pane is.
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 10, 10,
                                              static_cast<unsigned>(width),
                                              static_cast<unsigned>(height), 0, 0,
                                              BlackPixel(display, screen));
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("0x%lx\n", window);
    std::fflush(stdout);
    char line[128];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        int w = 0;
        int h = 0;
        if (std::sscanf(line, "resize %d %d", &w, &h) == 2 && w > 0 && h > 0) {
            XResizeWindow(display, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
        } else if (std::strcmp(line, "destroy\n") == 0) {
            XDestroyWindow(display, window);
        } else if (std::strcmp(line, "quit\n") == 0) {
            break;
        } else {
            std::fprintf(stderr, "preview_window: unknown command %s", line);
            return 2;
        }
        XSync(display, False);
        std::printf("ok\n");
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
