// What a window manager sends when the user clicks a window's close button: WM_DELETE_WINDOW.
#pragma once

#include <string>

namespace testing_support {

// Sends the close request to the X window `window_id` (decimal) on $DISPLAY; false when it cannot.
bool send_wm_delete_window(const std::string& window_id);

}  // namespace testing_support
