// Any text must give a character or a message, and settings or the defaults;
// never a crash. Settings that parse must survive a write and a read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/character.h"
#include "core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto character = torva::parse_character(text);
    if (!character.ok() && character.error().empty()) std::abort();

    const torva::Settings settings = torva::parse_settings(text);
    const torva::Settings again = torva::parse_settings(torva::format_settings(settings));
    // A non-finite position is written as null and reads back as defaults.
    const bool finite = !settings.position || (settings.position->x == settings.position->x &&
                                               settings.position->y == settings.position->y);
    if (finite && !(again == settings)) std::abort();
    return 0;
}
