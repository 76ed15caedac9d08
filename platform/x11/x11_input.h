// The input of the X11 front-end's own window as the desktop toolkit
// delivers it: key events as characters or special-key numbers, and the
// middle button's pop-up menu. A window another client owns never gets here.
#pragma once

#include <X11/Xlib.h>

// The toolkit's special-key number for a key that gives no character;
// 0 for a key the toolkit does not report.
int specialKeyNumber(KeySym key);

// The pop-up menu: an override-redirect window of its own, drawn with the
// server's core font, holding the pointer while it is open.
void openPopupMenu(Display* display, int rootX, int rootY);
bool popupMenuOpen();
// Handles a pointer or expose event while the menu is open; true when the
// event was the menu's. chosen is the entry's value, or -1 when none was
// chosen (the menu may have closed without a choice).
bool popupMenuEvent(Display* display, const XEvent& event, int& chosen);
void closePopupMenu(Display* display);
