// Whether two delivery texts are one release: the same release id and the
// same behaviour graph once every media reference is set aside. A kept
// delivery (local file paths) and a fresh answer with newly signed URLs are
// thus the same release when nothing else differs.
#pragma once

#include <string_view>

namespace torva::content {

// Both texts must be JSON objects with an object "runtimeGraph"; their
// "/release/id" values must be equal (numbers by value, a missing id as
// null); and the graphs must be deeply equal with every URL and every kept
// file path compared as an empty string.
bool same_release(std::string_view a, std::string_view b);

}  // namespace torva::content
