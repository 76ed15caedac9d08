// The program's one window through Xlib. It draws into a window
// another client made (named by the entry, X11Target), into the root window,
// or into a window of its own, whose keys, buttons, motion and pop-up menu
// it delivers as the desktop toolkit does (x11_input.h). Wiring only: what
// each callback does is the program's (WindowCallbacks); the drawing context
// is x11_context.h's.
// Between ticks it sleeps on the X connection
// and on a pipe its signal handler writes to, so that a screensaver neither
// keeps a core busy nor misses the signal that ends it.
#include "platform/window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/window_setup.h"
#include "platform/x11/x11_context.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_target.h"

namespace {

constexpr const char* kName = "thalassor";

struct X11State {
    X11Target target;
    Display* display = nullptr;
    Window window = 0;
    bool foreign = false;  // another client's or the root: never moved, resized or titled
    bool ownWindowMapped = false;
    bool doubleBuffered = true;
    Atom deleteWindow = 0;
    int width = 0;
    int height = 0;
    bool redisplay = false;
    bool ending = false;
    bool windowGone = false;  // its DestroyNotify, or a BadWindow or BadDrawable error
    bool failed = false;      // another X error: the end's exit status is 1
    int wakePipe[2] = {-1, -1};
    WindowCallbacks callbacks{};
    void (*closing)() = nullptr;
};

X11State x;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", kName, what);
    std::exit(1);
}

// Returning keeps the process alive; Xlib's own handler would end it before
// the recording is closed.
int onXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        x.windowGone = true;
        return 0;
    }
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "%s: X error: %s (request %d.%d)\n", kName, text, error->request_code,
                 error->minor_code);
    x.failed = true;
    return 0;
}

// The server went away: nothing more can be drawn, but the recording still
// gets its closing line. Xlib ends the process if this returns.
int onXIoError(Display*) {
    std::fprintf(stderr, "%s: lost the connection to the X server\n", kName);
    if (x.closing != nullptr) x.closing();
    std::exit(1);
}

void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up.
    if (write(x.wakePipe[1], &byte, 1) < 0) {
    }
    errno = saved;
}

void watchSignals() {
    if (pipe(x.wakePipe) != 0) fail("cannot make the signal pipe");
    for (int fd : x.wakePipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

bool signalled() {
    char bytes[16];
    bool any = false;
    while (read(x.wakePipe[0], bytes, sizeof bytes) > 0) any = true;
    return any;
}

// The visual a foreign window already has: a GL context must match it, and
// choosing another would be refused (BadMatch) by real drivers.
XVisualInfo* foreignWindowVisual() {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x.display, x.window, &attributes) == 0 || x.windowGone) {
        std::fprintf(stderr, "%s: there is no window 0x%lx\n", kName, x.window);
        std::exit(1);
    }
    x.width = attributes.width;
    x.height = attributes.height;
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(attributes.visual);
    wanted.screen = XScreenNumberOfScreen(attributes.screen);
    int count = 0;
    XVisualInfo* visual =
        XGetVisualInfo(x.display, VisualIDMask | VisualScreenMask, &wanted, &count);
    if (visual == nullptr) fail("cannot read the window's visual");
    std::string error;
    if (!foreignVisualUsable(x.display, visual, x.doubleBuffered, error)) {
        std::fprintf(stderr,
                     "%s: the window's visual 0x%lx %s (a screensaver's programs line starts "
                     "with GL: for a GL hack)\n",
                     kName, wanted.visualid, error.c_str());
        std::exit(1);
    }
    // Another client owns its input: only its size and its end are ours.
    XSelectInput(x.display, x.window, StructureNotifyMask);
    return visual;
}

XVisualInfo* ownWindowVisual() {
    const int screen = DefaultScreen(x.display);
    std::string error;
    XVisualInfo* visual = chooseOwnWindowVisual(x.display, screen, error);
    if (visual == nullptr) fail(error.c_str());
    const Window root = RootWindow(x.display, screen);
    XSetWindowAttributes set{};
    set.colormap = XCreateColormap(x.display, root, visual->visual, AllocNone);
    set.event_mask = StructureNotifyMask | ExposureMask;
    // Its input is the program's: keys, buttons, motion with a button held
    // (the program takes no other motion), and whether it is hidden.
    if (x.target.input) {
        set.event_mask |= KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                          ButtonMotionMask | VisibilityChangeMask;
    }
    x.window = XCreateWindow(x.display, root, kCreateWindowX, kCreateWindowY, kCreateWindowWidth,
                             kCreateWindowHeight, 0, visual->depth, InputOutput, visual->visual,
                             CWColormap | CWEventMask, &set);
    x.width = kCreateWindowWidth;
    x.height = kCreateWindowHeight;
    XStoreName(x.display, x.window, kCreateWindowName);
    x.deleteWindow = XInternAtom(x.display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(x.display, x.window, &x.deleteWindow, 1);
    XMapWindow(x.display, x.window);
    return visual;
}

// A key as a character where it gives one (Ctrl and Shift applied), else
// as a special key; keys that are neither are not reported. Auto-repeat
// arrives as the server sends it, a release and a press per repeat.
void deliverKey(XKeyEvent key) {
    const bool pressed = key.type == KeyPress;
    char text[8];
    KeySym symbol = NoSymbol;
    if (XLookupString(&key, text, sizeof text, &symbol, nullptr) > 0) {
        x.callbacks.input(pressed ? ReplayEventKind::Keyboard : ReplayEventKind::KeyboardUp,
                          static_cast<unsigned char>(text[0]), 0, 0, 0);
        return;
    }
    const int special = specialKeyNumber(symbol);
    if (special != 0) {
        x.callbacks.input(pressed ? ReplayEventKind::Special : ReplayEventKind::SpecialUp, special,
                          0, 0, 0);
    }
}

// Buttons are numbered from 0 (left, middle, right, then the wheel's steps
// as 3 and 4); state 0 is a press, 1 a release.
void deliverButton(const XButtonEvent& button) {
    const bool pressed = button.type == ButtonPress;
    if (pressed && static_cast<int>(button.button) == kPopupMenuButton + 1) {
        openPopupMenu(x.display, button.x_root, button.y_root);
        return;
    }
    x.callbacks.input(ReplayEventKind::Mouse, static_cast<int>(button.button) - 1, pressed ? 0 : 1,
                      button.x, button.y);
}

constexpr unsigned kAnyButtonMask = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;

// The window-status values beside hidden: fully shown, partly and wholly
// covered.
constexpr int kWindowShown = 1;
constexpr int kWindowPartlyCovered = 2;
constexpr int kWindowCovered = 3;

void handleInputEvent(const XEvent& event) {
    int chosen = -1;
    if (popupMenuEvent(x.display, event, chosen)) {
        if (chosen >= 0) x.callbacks.input(ReplayEventKind::Menu, chosen, 0, 0, 0);
        return;
    }
    switch (event.type) {
        case KeyPress:
        case KeyRelease:
            if (event.xkey.window == x.window) deliverKey(event.xkey);
            break;
        case ButtonPress:
        case ButtonRelease:
            if (event.xbutton.window == x.window) deliverButton(event.xbutton);
            break;
        case MotionNotify:
            if (event.xmotion.window == x.window && (event.xmotion.state & kAnyButtonMask) != 0) {
                x.callbacks.input(ReplayEventKind::Motion, event.xmotion.x, event.xmotion.y, 0, 0);
            }
            break;
        case UnmapNotify:
            if (event.xunmap.window == x.window) {
                x.callbacks.input(ReplayEventKind::WindowStatus, kWindowHidden, 0, 0, 0);
            }
            break;
        case VisibilityNotify:
            if (event.xvisibility.window != x.window) break;
            x.callbacks.input(ReplayEventKind::WindowStatus,
                              event.xvisibility.state == VisibilityUnobscured ? kWindowShown
                              : event.xvisibility.state == VisibilityPartiallyObscured
                                  ? kWindowPartlyCovered
                                  : kWindowCovered,
                              0, 0, 0);
            break;
        default:
            break;
    }
}

void handleEvent(const XEvent& event) {
    // A foreign window's input is its owner's.
    if (!x.foreign && x.target.input) handleInputEvent(event);
    switch (event.type) {
        case ConfigureNotify:
            if (event.xconfigure.window != x.window) break;
            if (event.xconfigure.width == x.width && event.xconfigure.height == x.height) break;
            x.width = event.xconfigure.width;
            x.height = event.xconfigure.height;
            x.callbacks.input(ReplayEventKind::Reshape, x.width, x.height, 0, 0);
            x.redisplay = true;
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == x.window) x.windowGone = true;
            break;
        case MapNotify:
            if (event.xmap.window == x.window) x.ownWindowMapped = true;
            x.redisplay = true;
            break;
        case Expose:
            if (event.xexpose.window == x.window && event.xexpose.count == 0) x.redisplay = true;
            break;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == x.deleteWindow) x.ending = true;
            break;
        default:
            break;
    }
}

void handlePendingEvents() {
    while (!x.windowGone && XPending(x.display) > 0) {
        XEvent event;
        XNextEvent(x.display, &event);
        handleEvent(event);
    }
    if (x.windowGone || x.failed || signalled()) x.ending = true;
}

// Until the next tick is due, an X event arrives or a signal writes to the
// pipe.
void sleepUntilDue() {
    const int timeout = x.callbacks.msUntilNextTick != nullptr ? x.callbacks.msUntilNextTick() : 0;
    if (timeout <= 0 || XPending(x.display) > 0) return;
    pollfd watched[2] = {{ConnectionNumber(x.display), POLLIN, 0}, {x.wakePipe[0], POLLIN, 0}};
    poll(watched, 2, timeout);
}

void drawFrame() {
    x.redisplay = false;
    x.callbacks.display();
    showWindowFrame(x.display, x.window, x.doubleBuffered);
}

void closeWindow() {
    if (x.closing != nullptr) x.closing();
    closePopupMenu(x.display);
    destroyWindowContext(x.display);
    if (!x.foreign && !x.windowGone) XDestroyWindow(x.display, x.window);
    XCloseDisplay(x.display);
    x.display = nullptr;
}

}  // namespace

void setX11Target(const X11Target& target) { x.target = target; }

namespace {

// Of the desktop toolkit's options only -display NAME means anything to a
// window of this kind; like the toolkit it takes the last one given.
const char* displayOption(int argc, char** argv) {
    const char* name = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-display") == 0) name = argv[++i];
    }
    return name;
}

}  // namespace

void startWindowToolkit(int& argc, char** argv) {
    watchSignals();
    const char* name = displayOption(argc, argv);
    x.display = XOpenDisplay(name);
    if (x.display == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display '%s'\n", kName, XDisplayName(name));
        std::exit(1);
    }
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onXIoError);
}

void openWindow(const WindowCallbacks& callbacks) {
    x.callbacks = callbacks;
    XVisualInfo* visual = nullptr;
    if (x.target.windowId != 0 || x.target.root) {
        x.foreign = true;
        x.window = x.target.windowId != 0 ? static_cast<Window>(x.target.windowId)
                                          : DefaultRootWindow(x.display);
        visual = foreignWindowVisual();
    } else {
        visual = ownWindowVisual();
    }
    std::string error;
    const bool made = createWindowContext(x.display, x.window, visual, x.width, x.height, error);
    XFree(visual);
    if (!made) fail(error.c_str());
}

WindowQuit windowQuit() { return nullptr; }

void onWindowClose(void (*closing)()) { x.closing = closing; }

// A foreign window's title, place and size are its owner's.
void setWindowTitle(const char* title) {
    if (!x.foreign) XStoreName(x.display, x.window, title);
}
void positionWindow(int left, int top) {
    if (!x.foreign) XMoveWindow(x.display, x.window, left, top);
}
void resizeWindow(int width, int height) {
    if (!x.foreign) XResizeWindow(x.display, x.window, width, height);
}
void requestRedisplay() { x.redisplay = true; }

// Returns when the window ends; the process's exit status is 1 after an X
// error other than the window's going.
void runWindowLoop() {
    // The first size, as a toolkit reports it before the first frame.
    x.callbacks.input(ReplayEventKind::Reshape, x.width, x.height, 0, 0);
    for (;;) {
        handlePendingEvents();
        if (x.ending) break;
        // An own window shows nothing before it is mapped.
        const bool drawable = x.foreign || x.ownWindowMapped;
        if (x.redisplay && drawable) drawFrame();
        // No tick after the signal that ends it: the recording ends where
        // the last frame was drawn.
        if (signalled()) break;
        x.callbacks.idle();
        if (!x.redisplay || !drawable) sleepUntilDue();
    }
    const bool failed = x.failed;
    closeWindow();
    if (failed) std::exit(1);
}
