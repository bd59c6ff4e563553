// POSIX implementations of the core's system services, for the native tests
// and tools.
#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "core/os.h"

// POSIX defines this variable but leaves its declaration to the program.
extern char** environ;

namespace torva::os {

std::uint64_t now_ms() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole milliseconds, rounded down: 12 s and 345678901 ns give 12000 + 345 = 12345.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

double now_seconds() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::uint64_t wall_ns() noexcept {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

bool random_bytes(std::span<std::uint8_t> out) noexcept {
    std::size_t filled = 0;
    while (filled < out.size()) {
        // `getrandom` may deliver fewer bytes than asked for, so the loop continues behind those
        // already filled. An interrupted call is repeated; another error returns false with the
        // buffer possibly filled in part. An empty span succeeds without a call.
        const ssize_t n = getrandom(out.data() + filled, out.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<std::size_t>(n);
    }
    return true;
}

Result<OutputFile> OutputFile::create(const std::filesystem::path& path) {
    // `O_CLOEXEC` keeps the descriptor from leaking into programs this process starts. The mode
    // applies only to a newly created file and is reduced by the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(std::strerror(errno));
    return OutputFile(fd);
}

void OutputFile::close() noexcept {
    if (handle_ != closed) ::close(static_cast<int>(handle_));
    handle_ = closed;
}

Status<> OutputFile::write(std::string_view bytes) {
    if (handle_ == closed) return fail("the file is closed");
    const int fd = static_cast<int>(handle_);
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may accept only part of the data: if 4096 of 10000 bytes are taken, the next
        // round offers the remaining 5904. On failure the bytes already accepted stay in the file.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(std::strerror(errno));
        }
        written += static_cast<std::size_t>(n);
    }
    return done();
}

Status<> OutputFile::finish() {
    if (handle_ == closed) return fail("the file is closed");
    const int fd = static_cast<int>(handle_);
    // The object gives up the descriptor before anything can fail, so each path below closes it
    // exactly once and the destructor finds nothing left to close. A second `finish` reports a
    // closed file.
    handle_ = closed;
    if (::fsync(fd) != 0) {
        // The text is taken before `close`, which may overwrite `errno`.
        const std::string error = std::strerror(errno);
        ::close(fd);
        return fail(error);
    }
    if (::close(fd) != 0) return fail(std::strerror(errno));
    return done();
}

std::uint64_t process_id() noexcept { return static_cast<std::uint64_t>(::getpid()); }

Status<> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // The rename replaces the target in one step, but it works only within one file system; across
    // two it fails and the error is returned.
    if (::rename(from.c_str(), to.c_str()) != 0) return fail(std::strerror(errno));
    return done();
}

bool read_environment(std::map<std::string, std::string>& out) {
    if (environ == nullptr) return false;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view item(*entry);
        const auto eq = item.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        // Only the first "=" separates, so "A=b=c" gives the name "A" and the value "b=c".
        // `emplace` keeps an existing entry: the first of two equal names wins, and so does a name
        // already in `out`.
        out.emplace(std::string(item.substr(0, eq)), std::string(item.substr(eq + 1)));
    }
    return true;
}

std::filesystem::path executable_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

std::filesystem::path temp_folder() {
    std::error_code ec;
    auto path = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : path;
}

void set_thread_name(const char* name) noexcept {
    // Linux limits a thread name to 16 bytes with its terminating zero and rejects longer ones.
    // Copying at most 15 into a zeroed buffer shortens the name and keeps it terminated.
    char shortened[16] = {};
    std::strncpy(shortened, name, sizeof shortened - 1);
    pthread_setname_np(pthread_self(), shortened);
}

void debugger_output(std::string_view) noexcept {}

// `errno` changes easily, so call this directly after the failed operation.
std::string last_error_text() { return std::strerror(errno); }

}  // namespace torva::os
