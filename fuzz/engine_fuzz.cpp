// Fuzzing the engine: the bytes before the first NUL are a delivery for
// Engine::load; after a successful load, the bytes after it drive a sequence
// of commands with small clock steps, checking that the engine keeps its
// promises (no deadline in the past, a clip on screen once started).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace {

using namespace torva::engine;

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    std::uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Names worth trying: the graph's own, the engine's keys, and a few strangers.
std::vector<std::string> names_of(const Graph& g) {
    std::vector<std::string> names = {"pointerHover", "heldContact", "rest",          "node::loopCount",
                                      "node::nodeTime", "wave",      "behavior::rest", "", "*", "action::x"};
    for (const auto& n : g.nodes) names.push_back(n);
    for (const auto& e : g.edges) names.push_back(e.id);
    for (const auto& [name, declared] : g.inputs) names.push_back(name);
    return names;
}

InputValue value_of(std::uint8_t b) {
    switch (b % 8) {
        case 0: return false;
        case 1: return true;
        case 2: return 0.0;
        case 3: return -0.0;
        case 4: return std::numeric_limits<double>::quiet_NaN();
        case 5: return std::numeric_limits<double>::infinity();
        case 6: return 1e300;
        default: return static_cast<double>(b) / 16.0 - 4.0;
    }
}

EngineCommand command_of(Bytes& in, const std::vector<std::string>& names, std::uint64_t gen) {
    const std::uint8_t op = in.next();
    const std::string& name = names[in.next() % names.size()];
    const bool flag = (op & 0x80) != 0;
    switch (op % 10) {
        case 0: return SetInput{name, value_of(in.next()), flag};
        case 1: return Act{name, flag};
        case 2: return Reset{};
        case 3: return Start{flag};
        case 4: return Tick{};
        case 5: return ClipStarted{name, flag ? gen : gen + 1};
        case 6: return ClipEnded{name};
        case 7: return ClipFailed{name};
        case 8: return Pose{name};
        default: return Preview{name};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = all.find('\0');
    auto loaded = Engine::load(all.substr(0, cut));
    if (!loaded || cut == std::string_view::npos) return 0;
    Engine& engine = loaded.value();
    const std::vector<std::string> names = names_of(engine.graph());

    Bytes in(data + cut + 1, size - cut - 1);
    std::uint64_t now = 0;
    std::uint64_t gen = 0;
    // Steps stay small: a jump of the clock plays every missed second, so a
    // long one is slow by design rather than stuck.
    for (int i = 0; i < 256 && !in.empty(); ++i) {
        const std::uint8_t step = in.next();
        now += step < 250 ? step : static_cast<std::uint64_t>(step - 249) * 1000;
        if (step == 255) ++gen;
        const EngineCommand command = command_of(in, names, gen);
        const std::vector<EngineEvent> events = engine.handle(command, now, gen);
        if (const auto deadline = engine.next_deadline(); deadline && *deadline < engine.now_ms()) std::abort();
        if (engine.now_ms() < now && !std::holds_alternative<ClipStarted>(command) &&
            !std::holds_alternative<Start>(command))
            std::abort();
        (void)events;
    }
    return 0;
}
