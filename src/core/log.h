// The program's one logging operation. Every line begins with an area tag
// such as "[app] ". Lines go to the standard error stream, to "debug.log"
// once it is installed, and to an attached debugger. Logging never fails
// towards its caller.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace torva {

void log_line(std::string_view text) noexcept;

// Installs the open debug log (append mode) and notes the time it was opened;
// elapsed seconds in each line count from then. Only the first call installs:
// a later file is closed and false returned.
bool install_log_file(std::FILE* file, double opened_at_seconds) noexcept;

// "%8.2f": at least eight characters, two digits after the point.
std::string format_elapsed(double seconds);

// Lines queued during one pass of the main loop, written at its end.
class QueuedLines {
public:
    void push(std::string line) { lines_.push_back(std::move(line)); }
    void write_all() noexcept;

private:
    std::vector<std::string> lines_;
};

}  // namespace torva
