// The message a terminal smaller than the PC's 80 x 25 screen shows until it grows: the words of every
// host that needs that screen, fitted to whatever size the terminal has, down to 10 x 5.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The output that clears the terminal and shows the message for a terminal of `columns` x `rows`.
// `meanwhile` says what goes on while it waits ("keys typed meanwhile are kept").
std::string size_message(int columns, int rows, std::string_view meanwhile);
// The output that takes the message away again, at the end of a run that it still covers.
std::string size_message_removal();

}  // namespace host
