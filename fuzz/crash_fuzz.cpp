// "crash.json" of any content: no record or a record that writes back as
// the same record.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "upkeep/crash_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto crash = torva::upkeep::parse_crash(text);
    if (crash && torva::upkeep::parse_crash(torva::upkeep::format_crash(*crash)) != crash) std::abort();
    return 0;
}
