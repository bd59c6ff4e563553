/*
 * Sends a log line to standard error, then to the installed file, then to the debugger. One
 * `LogFile` serves the whole process, and its mutex guards both installing and writing. Lines
 * logged before `install_log_file` succeeds do not reach the file afterwards.
 */
#include "core/log.h"

#include <mutex>

#include "core/os.h"

namespace torva {
namespace {

struct LogFile {
    std::mutex lock;
    std::FILE* file = nullptr;
    double opened_at = 0.0;
};

LogFile& log_file() {
    static LogFile instance;
    return instance;
}

}  // namespace

std::string format_elapsed(double seconds) {
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%8.2f", seconds);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

bool install_log_file(std::FILE* file, double opened_at_seconds) noexcept {
    LogFile& slot = log_file();
    std::lock_guard guard(slot.lock);
    if (slot.file != nullptr) {
        // The call takes ownership of `file`: a refused one is closed here, and the caller must
        // not use it again.
        if (file != nullptr) std::fclose(file);
        return false;
    }
    // A null `file` leaves the slot empty, so a later call can still install one.
    slot.file = file;
    slot.opened_at = opened_at_seconds;
    return file != nullptr;
}

void log_line(std::string_view text) noexcept {
    try {
        std::string line(text);
        line += '\n';
        // One call writes the whole line under the stream's own lock.
        std::fwrite(line.data(), 1, line.size(), stderr);

        LogFile& slot = log_file();
        {
            std::lock_guard guard(slot.lock);
            if (slot.file != nullptr) {
                // The difference only makes sense if `opened_at` was taken from `os::now_seconds`
                // too.
                const std::string prefixed = format_elapsed(os::now_seconds() - slot.opened_at) + " " + line;
                std::fwrite(prefixed.data(), 1, prefixed.size(), slot.file);
                std::fflush(slot.file);
            }
        }
        os::debugger_output(line);
    } catch (...) {
        // Out of memory while logging: the line is lost, the caller carries on.
    }
}

void QueuedLines::write_all() noexcept {
    for (const std::string& line : lines_) log_line(line);
    lines_.clear();
}

}  // namespace torva
