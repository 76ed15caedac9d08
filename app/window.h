// The program's one window: creation, callback registration, the pop-up
// menu and the display callback. Toolkit wiring only.
#pragma once

// Creates the window; its graphics context is current afterwards.
void openWindow();

// The toolkit callbacks, in their fixed order of registration.
void registerCallbacks();

// While recording: the closing line is written when the user closes the
// window, before the toolkit ends the process.
void finishRecordingOnClose();

// The three-entry menu on the middle button.
void attachPopupMenu();

// Draws the frame and shows it.
void onDisplay();
