/*
 * Builds the fetch configuration, opens the store with the URL that configuration ended up with,
 * and asks that store for a kept release. The order matters, since each step takes the result of
 * the one before.
 */
#include "content/content_start.h"

#include "content/install_id.h"
#include "content/shared_store.h"
#include "core/log.h"

namespace torva::content {

ContentStart start_content(const std::filesystem::path& data, const Environment& env, const Character& character) {
    ContentStart start;
    start.config = make_fetch_config(env, character, install_id(data));
    start.store = shared_store(data, start.config.url);
    start.kept = start_from_store(*start.store);
    if (start.kept)
        log_line("[app] starting from kept release \"" + start.kept->release_id + "\" number " +
                 std::to_string(start.kept->number));
    else
        log_line("[app] no complete kept release");
    return start;
}

}  // namespace torva::content
