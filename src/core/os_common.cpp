// The parts of the system services that read the same on every system.
#include "core/os.h"

#include "core/try.h"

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
    TORVA_TRY(auto file, OutputFile::create(path));
    TORVA_CHECK(file.write(bytes));
    return file.finish();
}

}  // namespace torva::os
