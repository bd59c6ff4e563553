/*
 * Reads, writes and deletes one program's start-up values under HKEY_CURRENT_USER. Both reads go
 * through read_value, which returns raw bytes: read_run turns them into text, while read_approval
 * passes them on untouched. Nothing is cached, so a change made elsewhere shows up on the next
 * call. Only write_run reports an error; a failed read looks like a missing value.
 */
#include "win/registry_win.h"

#include <cstring>

#include "win/win.h"

namespace torva::win {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kApprovalKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// The value's bytes when it exists with the type; any failure is no value.
std::optional<std::string> read_value(const wchar_t* key, std::string_view name, DWORD type_flag) {
    const std::wstring value_name = widen(name);
    // A value that outgrows the buffer on three tries in a row counts as missing, so the loop
    // can't run forever.
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD size = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, key, value_name.c_str(), type_flag, nullptr, nullptr, &size) !=
            ERROR_SUCCESS)
            return std::nullopt;
        std::string bytes(size, '\0');
        const LSTATUS status =
            RegGetValueW(HKEY_CURRENT_USER, key, value_name.c_str(), type_flag, nullptr, bytes.data(), &size);
        // The value may have grown between the two calls: ask again.
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) return std::nullopt;
        // The second call set size to the bytes really copied, which can be fewer than were asked
        // for.
        bytes.resize(size);
        return bytes;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> WinRunRegistry::read_run(std::string_view name) {
    auto bytes = read_value(kRunKey, name, RRF_RT_REG_SZ);
    if (!bytes) return std::nullopt;
    // The size is in bytes: "ab" with its terminator is 6 bytes, so 3 wide characters, and the
    // loop below drops the terminator.
    std::wstring text(bytes->size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes->data(), text.size() * sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return narrow(text);
}

Status<> WinRunRegistry::write_run(std::string_view name, std::string_view value) {
    const std::wstring data = widen(value);
    const LSTATUS status =
        RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, widen(name).c_str(), REG_SZ, data.c_str(),
                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) return fail(std::to_string(status));
    return done();
}

void WinRunRegistry::delete_run(std::string_view name) {
    // A value that is already gone is what was asked for.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, widen(name).c_str());
}

std::optional<std::string> WinRunRegistry::read_approval(std::string_view name) {
    return read_value(kApprovalKey, name, RRF_RT_REG_BINARY);
}

void WinRunRegistry::delete_approval(std::string_view name) {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kApprovalKey, widen(name).c_str());
}

}  // namespace torva::win
