// Modal dialogs that stay on the screen.
//
// Under a window manager, minimising a modal dialog takes the windows it
// belongs to with it, and the application seems to be gone while it still
// waits for the dialog. A modal dialog that is minimised is therefore shown
// again at once, with the main window.
#pragma once

namespace orvelle::platform {

// Watches every window of the application from now on (once is enough).
void KeepModalDialogsOnScreen();

}  // namespace orvelle::platform
