#include "core/read_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "core/text.h"

namespace torva {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// strerror is not safe to call from the loader's threads; the category's
// message gives the same text.
std::string reason(int error) { return std::generic_category().message(error); }

template <class Buffer>
Result<Buffer> read_whole(const std::filesystem::path& path) {
    errno = 0;
#ifdef _WIN32
    // The wide form: a narrow name would go through the ANSI code page.
    std::unique_ptr<std::FILE, FileCloser> file(_wfopen(path.c_str(), L"rb"));
#else
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
#endif
    if (!file) return fail("cannot open " + path_to_utf8(path) + ": " + reason(errno));
    Buffer out;
    constexpr std::size_t chunk = 1 << 16;
    for (;;) {
        const std::size_t had = out.size();
        out.resize(had + chunk);
        const std::size_t got = std::fread(out.data() + had, 1, chunk, file.get());
        out.resize(had + got);
        if (got < chunk) break;
    }
    if (std::ferror(file.get())) return fail("cannot read " + path_to_utf8(path) + ": " + reason(errno));
    return out;
}

}  // namespace

Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path) {
    return read_whole<std::vector<std::uint8_t>>(path);
}

Result<std::string> read_file_text(const std::filesystem::path& path) { return read_whole<std::string>(path); }

}  // namespace torva
