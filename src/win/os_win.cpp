// Windows implementations of the core's system services.
#include "win/win.h"

#include <bcrypt.h>

#include <vector>

#include "core/os.h"

namespace torva::win {

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr,
                            nullptr);
    return out;
}

std::string error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = n ? narrow(std::wstring_view(buffer, n)) : std::string();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty()) text = "error " + std::to_string(code);
    return text;
}

std::string last_error() { return error_text(GetLastError()); }

}  // namespace torva::win

namespace torva::os {

std::uint64_t now_ms() noexcept {
    ULONGLONG ticks = 0;  // 100 ns
    QueryUnbiasedInterruptTime(&ticks);
    return ticks / 10000u;
}

double now_seconds() noexcept {
    ULONGLONG ticks = 0;
    QueryUnbiasedInterruptTime(&ticks);
    return static_cast<double>(ticks) * 1e-7;
}

std::uint64_t wall_ns() noexcept {
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    const std::uint64_t since_1601 = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    constexpr std::uint64_t epoch_offset = 116444736000000000ull;  // 1601 to 1970 in 100 ns
    return (since_1601 - epoch_offset) * 100u;
}

bool random_bytes(std::span<std::uint8_t> out) noexcept {
    if (BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()),
                                       BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return true;
    // RtlGenRandom, exported as SystemFunction036 and found at run time since
    // no import library names it.
    using GenRandom = BOOLEAN(WINAPI*)(PVOID, ULONG);
    static const auto gen_random = reinterpret_cast<GenRandom>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"advapi32.dll"), "SystemFunction036")));
    return gen_random && gen_random(out.data(), static_cast<ULONG>(out.size()));
}

Result<OutputFile> OutputFile::create(const std::filesystem::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) return fail(win::last_error());
    return OutputFile(reinterpret_cast<std::intptr_t>(file));
}

void OutputFile::close() noexcept {
    if (handle_ != closed) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = closed;
}

Status<> OutputFile::write(std::string_view bytes) {
    if (handle_ == closed) return fail("the file is closed");
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    std::size_t written = 0;
    while (written < bytes.size()) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
        if (!WriteFile(file, bytes.data() + written, chunk, &n, nullptr)) return fail(win::last_error());
        written += n;
    }
    return done();
}

Status<> OutputFile::finish() {
    if (handle_ == closed) return fail("the file is closed");
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    handle_ = closed;
    if (!FlushFileBuffers(file)) {
        const std::string error = win::last_error();
        CloseHandle(file);
        return fail(error);
    }
    if (!CloseHandle(file)) return fail(win::last_error());
    return done();
}

std::uint64_t process_id() noexcept { return GetCurrentProcessId(); }

Status<> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(win::last_error());
    return done();
}

bool read_environment(std::map<std::string, std::string>& out) {
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return false;
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring_view item(entry);
        // Names may begin with "=" (the per-drive folders); the separator is
        // the first "=" after the first character.
        const auto eq = item.find(L'=', 1);
        if (eq == std::wstring_view::npos) continue;
        out.emplace(win::narrow(item.substr(0, eq)), win::narrow(item.substr(eq + 1)));
    }
    FreeEnvironmentStringsW(block);
    return true;
}

std::filesystem::path executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), n));
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::filesystem::path temp_folder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    if (n == 0 || n > MAX_PATH) return std::filesystem::path(L"C:\\Windows\\Temp");
    return std::filesystem::path(std::wstring(buffer, n));
}

void set_thread_name(const char* name) noexcept {
    // Looked up at run time: older systems lack it.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto set_description = reinterpret_cast<SetDescription>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (set_description) set_description(GetCurrentThread(), win::widen(name).c_str());
}

void debugger_output(std::string_view text) noexcept {
    try {
        OutputDebugStringW(win::widen(text).c_str());
    } catch (...) {
    }
}

std::string last_error_text() { return win::last_error(); }

}  // namespace torva::os
