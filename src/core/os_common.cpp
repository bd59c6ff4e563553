// The parts of the system services that read the same on every system.
#include "core/os.h"

namespace torva::os {

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = closed;
    }
    return *this;
}

OutputFile::~OutputFile() { close(); }

Status<> write_file_flushed(const std::filesystem::path& path, std::string_view bytes) {
    auto file = OutputFile::create(path);
    if (!file) return fail(file.error());
    if (auto written = file->write(bytes); !written) return written;
    return file->finish();
}

}  // namespace torva::os
