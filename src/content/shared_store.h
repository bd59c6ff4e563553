// The one store object of a canvas in this process. The loader's workers and
// the keep thread must share one claim set: two `Kept` objects for the same
// folder would each let a thread download the same file at once, racing to
// rename it into place.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "content/kept.h"

namespace torva::content {

// The store of the canvas of `delivery_url` under `data`: the same object
// for as long as anyone holds it, a new one after the last holder let go.
// `http` is used only when a new object is made.
std::shared_ptr<const Kept> shared_store(const std::filesystem::path& data, std::string_view delivery_url,
                                         std::shared_ptr<const HttpClient> http = nullptr);

}  // namespace torva::content
