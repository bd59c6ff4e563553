// The few operating-system services the portable core needs. The Windows
// shell implements them in src/win/os_win.cpp; os_posix.cpp serves the native
// tests and tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

namespace torva::os {

// Milliseconds of a monotonic clock that does not advance while the machine
// sleeps (the unbiased interrupt time on Windows).
std::uint64_t now_ms() noexcept;
// The same clock in seconds.
double now_seconds() noexcept;
// Nanoseconds since 1970 of the wall clock.
std::uint64_t wall_ns() noexcept;

// Fills the buffer from the system's cryptographic random source.
bool random_bytes(std::span<std::uint8_t> out) noexcept;

// Writes the bytes to a new or truncated file and flushes it to the disk
// before closing it.
Status<> write_file_flushed(const std::filesystem::path& path, std::string_view bytes);

// A file written piece by piece, for bodies that arrive in chunks. `finish`
// flushes it to the disk and closes it; dropping it unfinished only closes it.
class OutputFile {
public:
    // Creates the file or truncates an existing one.
    static Result<OutputFile> create(const std::filesystem::path& path);

    OutputFile(OutputFile&& other) noexcept : handle_(other.handle_) { other.handle_ = closed; }
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    Status<> write(std::string_view bytes);
    Status<> finish();

private:
    static constexpr std::intptr_t closed = -1;
    explicit OutputFile(std::intptr_t handle) noexcept : handle_(handle) {}
    void close() noexcept;
    std::intptr_t handle_ = closed;
};

// The id of the running process.
std::uint64_t process_id() noexcept;

// Renames `from` over `to`, replacing an existing file.
Status<> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// The whole environment as UTF-8 names and values; false when it cannot be had.
bool read_environment(std::map<std::string, std::string>& out);

// The running executable's full path, or empty when it cannot be had.
std::filesystem::path executable_path();

// The system's folder for temporary files.
std::filesystem::path temp_folder();

// Names the calling thread for debuggers and crash reports.
void set_thread_name(const char* name) noexcept;

// Passes a line to an attached debugger (nothing where there is none).
void debugger_output(std::string_view text) noexcept;

// A readable text for the last system error of the calling thread.
std::string last_error_text();

}  // namespace torva::os
