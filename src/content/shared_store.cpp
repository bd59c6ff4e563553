/*
 * Hands out one store object per folder through a process-wide table of weak pointers, so the
 * table itself keeps no store alive.
 */
#include "content/shared_store.h"

#include <map>
#include <mutex>

#include "core/text.h"

namespace torva::content {

namespace {

struct Stores {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<const Kept>> by_folder;
};

Stores& stores() {
    static Stores instance;
    return instance;
}

}  // namespace

std::shared_ptr<const Kept> shared_store(const std::filesystem::path& data, std::string_view delivery_url,
                                         std::shared_ptr<const HttpClient> http) {
    // Made before the table is searched, because the key comes from its files() path; it is
    // dropped again when a live store is found.
    auto made = std::make_shared<const Kept>(Kept::open(data, delivery_url, std::move(http)));
    const std::string key = path_to_utf8(made->files().lexically_normal());
    Stores& all = stores();
    std::lock_guard lock(all.mutex);
    for (auto it = all.by_folder.begin(); it != all.by_folder.end();) {
        it = it->second.expired() ? all.by_folder.erase(it) : std::next(it);
    }
    // A new key gets an empty entry here, whose lock() gives null, and the line below fills it.
    if (auto existing = all.by_folder[key].lock()) return existing;
    all.by_folder[key] = made;
    return made;
}

}  // namespace torva::content
