// Keys and the pop-up menu of the X11 front-end's own window, delivered as
// the desktop toolkit delivers them, so that the program and its
// recordings cannot tell the two windows apart.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>

#include "platform/window_setup.h"
#include "platform/x11/x11_input.h"

namespace {

struct SpecialKey {
    KeySym key;
    int number;
};

// The toolkit's numbers: F1 to F12 are 1 to 12, the cursor block from 100,
// the modifiers it reports after those; the keypad's keys as the others.
constexpr SpecialKey kSpecialKeys[] = {
    {XK_F1, 1},          {XK_F2, 2},          {XK_F3, 3},         {XK_F4, 4},
    {XK_F5, 5},          {XK_F6, 6},          {XK_F7, 7},         {XK_F8, 8},
    {XK_F9, 9},          {XK_F10, 10},        {XK_F11, 11},       {XK_F12, 12},
    {XK_Left, 100},      {XK_KP_Left, 100},   {XK_Up, 101},       {XK_KP_Up, 101},
    {XK_Right, 102},     {XK_KP_Right, 102},  {XK_Down, 103},     {XK_KP_Down, 103},
    {XK_Prior, 104},     {XK_KP_Prior, 104},  {XK_Next, 105},     {XK_KP_Next, 105},
    {XK_Home, 106},      {XK_KP_Home, 106},   {XK_End, 107},      {XK_KP_End, 107},
    {XK_Insert, 108},    {XK_KP_Insert, 108}, {XK_Num_Lock, 109}, {XK_KP_Begin, 110},
    {XK_Delete, 111},    {XK_KP_Delete, 111}, {XK_Shift_L, 112},  {XK_Shift_R, 113},
    {XK_Control_L, 114}, {XK_Control_R, 115}, {XK_Alt_L, 116},    {XK_Alt_R, 117},
    {XK_Super_L, 118},   {XK_Super_R, 119},
};

constexpr int kEntryCount = static_cast<int>(sizeof kPopupMenu / sizeof kPopupMenu[0]);
constexpr int kPadding = 6;    // around an entry's text
constexpr int kKeyGap = 24;    // between an entry's name and its key

struct Menu {
    Window window = 0;
    GC gc = nullptr;
    XFontStruct* font = nullptr;
    unsigned long background = 0, foreground = 0, highlight = 0, highlightText = 0;
    int width = 0;
    int entryHeight = 0;
    int active = -1;     // the entry under the pointer
    bool moved = false;  // since it opened: the opening click's release chooses nothing
};

Menu menu;

unsigned long namedColour(Display* display, const char* name, unsigned long fallback) {
    XColor shown, exact;
    const Colormap colormap = DefaultColormap(display, DefaultScreen(display));
    return XAllocNamedColor(display, colormap, name, &shown, &exact) != 0 ? shown.pixel : fallback;
}

int textWidth(const char* text, int length) {
    return XTextWidth(menu.font, text, length);
}

// An entry's label is its name, a tab, and the key that does the same.
void splitLabel(const char* label, int& nameLength, const char*& key) {
    const char* tab = std::strchr(label, '\t');
    nameLength = tab != nullptr ? static_cast<int>(tab - label) : static_cast<int>(std::strlen(label));
    key = tab != nullptr ? tab + 1 : "";
}

void drawMenu(Display* display) {
    for (int i = 0; i < kEntryCount; ++i) {
        const bool lit = i == menu.active;
        const int top = i * menu.entryHeight;
        XSetForeground(display, menu.gc, lit ? menu.highlight : menu.background);
        XFillRectangle(display, menu.window, menu.gc, 0, top, static_cast<unsigned>(menu.width),
                       static_cast<unsigned>(menu.entryHeight));
        XSetForeground(display, menu.gc, lit ? menu.highlightText : menu.foreground);
        int nameLength = 0;
        const char* key = nullptr;
        splitLabel(kPopupMenu[i].label, nameLength, key);
        const int baseline = top + kPadding + menu.font->ascent;
        XDrawString(display, menu.window, menu.gc, kPadding, baseline, kPopupMenu[i].label,
                    nameLength);
        const int keyLength = static_cast<int>(std::strlen(key));
        XDrawString(display, menu.window, menu.gc,
                    menu.width - kPadding - textWidth(key, keyLength), baseline, key, keyLength);
    }
}

// The entry at a point of the menu window, -1 outside it.
int entryAt(int x, int y) {
    if (x < 0 || y < 0 || x >= menu.width || y >= kEntryCount * menu.entryHeight) return -1;
    return y / menu.entryHeight;
}

}  // namespace

int specialKeyNumber(KeySym key) {
    for (const SpecialKey& special : kSpecialKeys) {
        if (special.key == key) return special.number;
    }
    return 0;
}

bool popupMenuOpen() { return menu.window != 0; }

void openPopupMenu(Display* display, int rootX, int rootY) {
    if (popupMenuOpen()) return;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    menu.gc = XCreateGC(display, root, 0, nullptr);
    // The server's default font: there is always one.
    menu.font = XQueryFont(display, XGContextFromGC(menu.gc));
    if (menu.font == nullptr) {
        XFreeGC(display, menu.gc);
        menu.gc = nullptr;
        return;
    }
    menu.background = namedColour(display, "gray85", WhitePixel(display, screen));
    menu.foreground = BlackPixel(display, screen);
    menu.highlight = namedColour(display, "gray40", BlackPixel(display, screen));
    menu.highlightText = WhitePixel(display, screen);
    menu.entryHeight = menu.font->ascent + menu.font->descent + 2 * kPadding;
    int widest = 0;
    for (const PopupMenuEntry& entry : kPopupMenu) {
        int nameLength = 0;
        const char* key = nullptr;
        splitLabel(entry.label, nameLength, key);
        widest = std::max(widest, textWidth(entry.label, nameLength) + kKeyGap +
                                      textWidth(key, static_cast<int>(std::strlen(key))));
    }
    menu.width = widest + 2 * kPadding;
    const int height = kEntryCount * menu.entryHeight;
    // Opens at the pointer, moved in where it would leave the screen.
    const int left = std::max(0, std::min(rootX, DisplayWidth(display, screen) - menu.width));
    const int top = std::max(0, std::min(rootY, DisplayHeight(display, screen) - height));
    XSetWindowAttributes set{};
    set.override_redirect = True;
    set.save_under = True;
    set.background_pixel = menu.background;
    set.border_pixel = menu.foreground;
    set.event_mask = ExposureMask;
    menu.window = XCreateWindow(display, root, left, top, static_cast<unsigned>(menu.width),
                                static_cast<unsigned>(height), 1, CopyFromParent, InputOutput,
                                CopyFromParent,
                                CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWBorderPixel |
                                    CWEventMask,
                                &set);
    menu.active = -1;
    menu.moved = false;
    XMapRaised(display, menu.window);
    // Every pointer event comes to the menu while it is open, as the
    // program never sees the menu button's press or release.
    XGrabPointer(display, menu.window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
}

void closePopupMenu(Display* display) {
    if (!popupMenuOpen()) return;
    XUngrabPointer(display, CurrentTime);
    XDestroyWindow(display, menu.window);
    XFreeFontInfo(nullptr, menu.font, 1);  // and its per-character metrics
    XFreeGC(display, menu.gc);
    menu = Menu{};
}

bool popupMenuEvent(Display* display, const XEvent& event, int& chosen) {
    chosen = -1;
    if (!popupMenuOpen()) return false;
    switch (event.type) {
        case Expose:
            if (event.xexpose.window != menu.window) return false;
            if (event.xexpose.count == 0) drawMenu(display);
            return true;
        case MotionNotify: {
            if (event.xmotion.window != menu.window) return false;
            menu.moved = true;
            const int active = entryAt(event.xmotion.x, event.xmotion.y);
            if (active != menu.active) {
                menu.active = active;
                drawMenu(display);
            }
            return true;
        }
        case ButtonPress:
            if (event.xbutton.window != menu.window) return false;
            // A press outside closes it without a choice.
            if (entryAt(event.xbutton.x, event.xbutton.y) < 0) closePopupMenu(display);
            return true;
        case ButtonRelease: {
            if (event.xbutton.window != menu.window) return false;
            // The release of the click that opened it keeps it open.
            if (!menu.moved) return true;
            const int entry = entryAt(event.xbutton.x, event.xbutton.y);
            if (entry >= 0) chosen = kPopupMenu[entry].value;
            closePopupMenu(display);
            return true;
        }
        default:
            return false;
    }
}
