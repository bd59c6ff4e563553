// torva-engine: checks a delivery, drives the engine from a script, or plays
// it with a perfect player, so that makers and other tools can see what the
// engine decides.
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "core/read_file.h"
#include "core/text.h"
#include "engine/engine.h"
#include "engine/numbers.h"
#include "output.h"
#include "script.h"
#include "simulate.h"

namespace {

using namespace torva::engine;

// The engine turned the delivery down. Files that cannot be read and bad script lines give
// exit_usage instead, because they go through fail_usage.
constexpr int exit_refused = 1;
constexpr int exit_usage = 2;

const char* const usage =
    "usage:\n"
    "  torva-engine check DELIVERY.json\n"
    "  torva-engine run DELIVERY.json SCRIPT.jsonl\n"
    "  torva-engine simulate DELIVERY.json --seconds N [--inputs SCRIPT.jsonl]\n";

// Returns the exit code so that a caller can report and leave in one statement.
int fail_usage(const std::string& message) {
    std::cerr << "torva-engine: " << message << '\n';
    return exit_usage;
}

// Loads the delivery, or says why not and gives the exit code.
std::optional<Engine> load(const std::string& path, int& exit_code) {
    // exit_code is set only on failure: 2 for a file that cannot be read, 1 for a delivery the
    // engine refuses. The refusal goes to stdout as "code: message", being the result asked for.
    const auto text = torva::read_file_text(torva::path_from_utf8(path));
    if (!text) {
        exit_code = fail_usage(text.error());
        return std::nullopt;
    }
    auto engine = Engine::load(*text);
    if (!engine) {
        std::cout << engine.error().code << ": " << engine.error().message << '\n';
        exit_code = exit_refused;
        return std::nullopt;
    }
    return std::move(engine).value();
}

int check(const std::string& delivery) {
    int code = 0;
    if (!load(delivery, code)) return code;
    std::cout << "ok\n";
    return 0;
}

// Reads and carries out the script line by line, so a bad line stops the run only after the lines
// before it have been answered.
int run(const std::string& delivery, const std::string& script_path) {
    int code = 0;
    auto engine = load(delivery, code);
    if (!engine) return code;
    const auto script_text = torva::read_file_text(torva::path_from_utf8(script_path));
    if (!script_text) return fail_usage(script_text.error());
    const std::string& script = *script_text;

    // Carried from line to line: lines that give 3, nothing and 5 run under generations 3, 3 and
    // 5.
    std::uint64_t gen = 0;
    std::size_t number = 0;
    std::string_view rest = script;
    while (!rest.empty()) {
        // Counted before blank lines are skipped, so the number in an error is the line's place in
        // the file.
        ++number;
        const auto cut = rest.find('\n');
        const std::string_view raw = rest.substr(0, cut);
        // The last line may have no newline. Then cut is npos, and cut + 1 would wrap round to 0
        // and give the same text again without end, so rest is emptied instead.
        rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
        if (raw.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        tool::ScriptLine line;
        if (auto problem = tool::read_script_line(raw, gen, line)) {
            // Puts out the answers so far before the error is written to the other stream.
            std::cout.flush();
            return fail_usage(script_path + ": line " + std::to_string(number) + ": " + *problem);
        }
        gen = line.gen;
        const auto events = engine->handle(line.command, line.at, line.gen);
        std::cout << tool::response_line(line.at, events, *engine) << '\n';
    }
    return 0;
}

int simulate(int argc, char** argv) {
    const std::string delivery = argv[2];
    std::optional<double> seconds;
    std::string inputs_path;
    for (int i = 3; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            char* end = nullptr;
            const double v = std::strtod(argv[++i], &end);
            // i already points at the value here. The checks refuse text with no number in it,
            // text after the number as in "5s", and "inf" or "nan", which strtod accepts.
            if (end == argv[i] || *end != '\0' || !std::isfinite(v) || v < 0) return fail_usage("--seconds needs a number of 0 or more");
            seconds = v;
        } else if (arg == "--inputs" && i + 1 < argc) {
            inputs_path = argv[++i];
        } else {
            std::cerr << usage;
            return exit_usage;
        }
    }
    if (!seconds) return fail_usage("simulate needs --seconds N");

    // The inputs are read whole before the delivery is loaded, so a bad script is reported before
    // anything is played.
    std::vector<tool::ScriptLine> inputs;
    if (!inputs_path.empty()) {
        const auto text = torva::read_file_text(torva::path_from_utf8(inputs_path));
        if (!text) return fail_usage(text.error());
        auto script = tool::read_script(*text);
        if (!script) return fail_usage(inputs_path + ": " + script.error());
        inputs = std::move(script).value();
    }
    int code = 0;
    auto engine = load(delivery, code);
    if (!engine) return code;
    // The clock counts in milliseconds: 1.5 seconds go to to_ms as 1500.0.
    tool::simulate(*engine, to_ms(*seconds * 1000.0), std::move(inputs), std::cout, std::cerr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // With no arguments the mode is empty, matches nothing and leads to the usage text.
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "check" && argc == 3) return check(argv[2]);
    if (mode == "run" && argc == 4) return run(argv[2], argv[3]);
    if (mode == "simulate" && argc >= 3) return simulate(argc, argv);
    std::cerr << usage;
    return exit_usage;
}
