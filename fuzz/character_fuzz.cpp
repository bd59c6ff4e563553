// Any text must give a character or a message, and settings or the defaults;
// never a crash. Settings that parse must survive a write and a read.
#include <cmath>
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
    // A position with a non-finite number is left out of the file.
    torva::Settings expected = settings;
    if (expected.position && !(std::isfinite(expected.position->x) && std::isfinite(expected.position->y)))
        expected.position.reset();
    if (!(again == expected)) std::abort();
    return 0;
}
