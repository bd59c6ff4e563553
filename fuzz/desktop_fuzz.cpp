// Fuzzing the desktop layer's outside inputs: the character's name as a tray
// tip, a delivery's `actions` as idle candidates, notice values from window
// messages through the pause rule, saved positions and monitor numbers
// through the placement arithmetic, and the controller's timetable driven by
// the same bytes (it must always end and leave its next time in the future).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "desktop/desktop_watch.h"
#include "desktop/idle_candidates.h"
#include "desktop/menu.h"
#include "desktop/placement.h"
#include "desktop/pointer_controller.h"
#include "desktop/tray_tip.h"

namespace {

using namespace torva;
using namespace torva::desktop;

// Reads the fuzz input from the front as typed values. Each check is given its own reader over the
// same bytes, so one check reading more or less never shifts what another sees.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    template <class T>
    T take() {
        // Bytes past the end read as zero, so a value cut short is still complete. Copying through
        // memcpy avoids a misaligned read and lets any bit pattern through: a double taken here
        // may be NaN, infinite or negative.
        T v{};
        std::uint8_t raw[sizeof(T)] = {};
        for (std::size_t i = 0; i < sizeof(T); ++i) raw[i] = pos_ < size_ ? data_[pos_++] : 0;
        std::memcpy(&v, raw, sizeof(T));
        return v;
    }
    bool empty() const { return pos_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

void check(bool ok) {
    if (!ok) std::abort();
}

void tip(std::string_view text) {
    const std::u16string t = tray_tip(text);
    check(t.size() <= tray_tip_units);
    // A last unit from 0xD800 to 0xDBFF is the first half of a surrogate pair, which would mean
    // the text was cut in the middle of a character.
    check(t.empty() || t.back() < 0xD800 || t.back() > 0xDBFF);
}

void notices(Bytes bytes) {
    DesktopState state;
    while (!bytes.empty()) {
        const auto value = bytes.take<std::uint64_t>();
        // The notice value doubles as the source of two more choices. With 0x30000, bits 16 and 17
        // are both set, so the game query answers true and desktop_in_use follows the notice.
        const bool game = (value >> 16 & 1) != 0;
        handle_notice(value, state, [game] { return game; });
        if ((value >> 17 & 1) != 0) desktop_in_use(state);
        // Must hold after each notice, not just at the end: playing is true exactly when none of
        // the four reasons to pause is set.
        check(state.playing == !(state.locked || state.screen_off || state.full_screen || state.asleep));
    }
}

// The braces matter: they fix left-to-right evaluation, so the four numbers always come from the
// input in field order.
Rect rect(Bytes& b) { return {b.take<std::int32_t>(), b.take<std::int32_t>(), b.take<std::int32_t>(), b.take<std::int32_t>()}; }

void geometry(Bytes b) {
    // Zero to three monitors, so placement also runs with no monitor at all.
    std::vector<DisplayMonitor> monitors(b.take<std::uint8_t>() % 4);
    for (DisplayMonitor& m : monitors) {
        m.device_name = std::string(1, static_cast<char>('A' + b.take<std::uint8_t>() % 3));
        m.monitor = rect(b);
        m.work = rect(b);
        m.scale = b.take<double>();
        m.primary = (b.take<std::uint8_t>() & 1) != 0;
    }
    const double size = b.take<double>();
    // The name is A, B or C, as for the monitors, so a saved position may match a monitor, several
    // or none.
    const SavedPosition saved{std::string(1, static_cast<char>('A' + b.take<std::uint8_t>() % 3)), b.take<double>(),
                              b.take<double>()};
    const Placement p = initial_placement(monitors, size, (b.take<std::uint8_t>() & 1) != 0, saved);
    keep_on_screen(p.window, monitors, size);
    position_to_save(rect(b), monitors);
    menu_beside_character(p.window, monitors, b.take<double>());
    dpi_change(b.take<std::uint16_t>(), rect(b), size, false);
}

class SilentPlayer : public PlayerSeam {
public:
    // The document is borrowed, not owned, and is null when the input was not JSON. The caller's
    // parsed document outlives the player.
    explicit SilentPlayer(const json::Value* delivery) : delivery_(delivery) {}
    void send(engine::EngineCommand) override {}
    const json::Value* delivery_document() const override { return delivery_; }

private:
    const json::Value* delivery_;
};

void timetable(Bytes b, const json::Value* delivery) {
    ControllerSetup setup;
    setup.idle_every = IdleInterval{b.take<double>(), b.take<double>()};
    setup.intro = "action::hello";
    setup.first_carry = "action::flower";
    setup.self_installed = (b.take<std::uint8_t>() & 1) != 0;
    SilentPlayer player(delivery);
    double now = 0.0;
    PointerController c(setup, player, b.take<std::uint64_t>(), now);
    for (int i = 0; i < 64 && !b.empty(); ++i) {
        const auto op = b.take<std::uint8_t>();
        // The upper five bits move the clock by 0 to 15.5, and two of them are also the flags
        // below. For example, op 25 adds 1.5, calls hold with true and then run with true.
        now += (op >> 3) * 0.5;
        switch (op & 7) {
            case 0: c.hover(now, (op & 8) != 0); break;
            case 1: c.hold(now, (op & 8) != 0); break;
            case 2: c.handle_notices(now, {player::Clip{(op & 8) ? "intro" : "rest", 1.0}}); break;
            // Finishes the pending action if there is one; otherwise reports an action that was
            // never asked for.
            case 3: c.handle_notices(now, {player::ReactionDone{c.pending_action().value_or("x"), true}}); break;
            case 4: c.handle_notices(now, {player::Error{"clip_timeout", "intro"}}); break;
            default: break;
        }
        c.run(now, (op & 16) != 0);
        const auto next = c.next_time();
        // No next time is fine, but one equal to now is refused: a caller waiting for it would run
        // again without time having moved.
        check(!next || !(*next <= now));
        c.take_notes();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tip(text);
    const auto doc = json::parse(text);
    if (doc.ok()) {
        const std::vector<std::string> names = idle_candidates(&doc.value(), std::string("action::hello"));
        for (std::size_t i = 0; i < names.size(); ++i) {
            check(names[i].starts_with("action::") && names[i] != "action::hello");
            // Names must come in ascending order; equal neighbours pass.
            check(i == 0 || names[i - 1] <= names[i]);
        }
    }
    notices(Bytes(data, size));
    geometry(Bytes(data, size));
    timetable(Bytes(data, size), doc.ok() ? &doc.value() : nullptr);
    return 0;
}
