// torva-keep-probe: a test helper, not shipped. Keeps a whole release, runs
// the start-up use of the store, or runs loader jobs, so that checks can stop
// the process at any moment and look at what it left, and can drive the
// loader on Windows.
//
//   torva-keep-probe keep DIR CANVAS_URL DELIVERY_FILE RELEASE_ID NUMBER
//   torva-keep-probe start DIR CANVAS_URL
//   torva-keep-probe load DIR|- CANVAS_URL SOURCE...   ("sound:" before a
//       source makes it a sound job; "-" runs without a store). Prints one
//       line per job in job order: "path P", "sound RATE CHANNELS FRAMES" or
//       "message M".
//   torva-keep-probe fetch URL CA_FILE   the status and body of one GET that
//       trusts only CA_FILE ("-": the system's roots), or "failed M".
//   torva-keep-probe refresh DIR DELIVERY_URL   one check of the delivery
//       refresh with its threads, starting from the kept release as the
//       program does; prints what the player was told, one line each.
#include <cstdio>

#include "arguments.h"
#include "content/kept.h"
#include "content/loader.h"
#include "content/refresh.h"
#include "content/shared_store.h"
#include "core/read_file.h"
#include "core/text.h"

namespace {

using namespace torva::content;

void print_line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

int load(const std::vector<std::string>& words) {
    std::shared_ptr<const Kept> kept;
    if (words[1] != "-") kept = std::make_shared<const Kept>(Kept::open(torva::path_from_utf8(words[1]), words[2]));
    auto started = Loader::start(kept);
    if (!started) return 1;
    auto loader = std::move(started).value();
    const std::size_t jobs = words.size() - 3;
    for (std::size_t i = 0; i < jobs; ++i) {
        std::string source = words[i + 3];
        const bool sound = source.rfind("sound:", 0) == 0;
        if (sound) source.erase(0, 6);
        loader->submit({i, source, sound ? LoadKind::Sound : LoadKind::Resolve});
    }
    std::vector<std::string> lines(jobs);
    for (std::size_t done = 0; done < jobs; ++done) {
        auto result = loader->wait();
        if (!result || result->id >= jobs) return 1;
        std::string& line = lines[result->id];
        if (const auto* path = result->path()) line = "path " + torva::path_to_utf8(*path);
        else if (const auto* clip = result->sound())
            line = "sound " + std::to_string(clip->sample_rate) + " " + std::to_string(clip->channels) + " " +
                   std::to_string(clip->frames());
        else line = "message " + *result->message();
    }
    for (const auto& line : lines) print_line(line);
    return 0;
}

// Writes down what the refresh tells it.
class PrintingPlayer final : public DeliveryPlayer {
public:
    const std::string* current_delivery() const override { return current ? &*current : nullptr; }
    void load_delivery(std::string text) override {
        print_line("load");
        current = std::move(text);
    }
    void refresh_urls(std::string) override { print_line("refresh"); }
    void switch_delivery(std::string text) override {
        print_line("switch");
        current = std::move(text);
    }
    void report_problem(std::string code, std::string detail) override { print_line(code + ": " + detail); }
    std::optional<std::string> current;
};

int refresh_once(const std::string& data, const std::string& url) {
    const auto kept = shared_store(torva::path_from_utf8(data), url);
    PrintingPlayer player;
    if (auto started = start_from_store(*kept)) player.current = std::move(started->delivery);
    Refresh refresh(FetchConfig{url, "", ""}, kept);
    double now = 0;
    refresh.advance(now, player);
    while (refresh.state().check_in_flight || refresh.state().keep_in_flight) {
        refresh.wait_for_thread();
        refresh.advance(now += 1, player);
    }
    return 0;
}

int run(const std::vector<std::string>& words) {
    if (words.size() == 3 && words[0] == "refresh") return refresh_once(words[1], words[2]);
    if (words.size() == 6 && words[0] == "keep") {
        const auto number = torva::parse_u64(words[5]);
        const auto text = torva::read_file_text(torva::path_from_utf8(words[3]));
        if (!text || !number) {
            print_line("unreadable arguments");
            return 1;
        }
        const Kept kept = Kept::open(torva::path_from_utf8(words[1]), words[2]);
        auto kept_delivery = kept.keep_release(*text, words[4], *number);
        print_line(kept_delivery ? kept_delivery->delivery : kept_delivery.error());
        return kept_delivery ? 0 : 1;
    }
    if (words.size() == 3 && words[0] == "start") {
        const Kept kept = Kept::open(torva::path_from_utf8(words[1]), words[2]);
        const auto started = start_from_store(kept);
        print_line(started ? started->release_id : "none");
        return 0;
    }
    if (words.size() >= 3 && words[0] == "load") return load(words);
    if (words.size() == 3 && words[0] == "fetch") {
        HttpSettings settings;
        if (words[2] != "-") settings.ca_file = words[2];
        auto answer = HttpClient(settings).get_whole({words[1], {}, 60'000, {}});
        print_line(answer ? std::to_string(answer->head.status) + " " + answer->body
                          : "failed " + answer.error().message);
        return answer ? 0 : 1;
    }
    std::fputs("usage: torva-keep-probe keep DIR CANVAS_URL DELIVERY_FILE RELEASE_ID NUMBER | start DIR CANVAS_URL"
               " | load DIR|- CANVAS_URL SOURCE... | fetch URL CA_FILE | refresh DIR DELIVERY_URL\n",
               stderr);
    return 2;
}

}  // namespace

int TORVA_MAIN(int argc, ArgChar** argv) {
    try {
        const int code = run(utf8_arguments(argc, argv));
        std::fflush(stdout);
        return code;
    } catch (...) {
        return 1;
    }
}
