// Composition of pictures of arbitrary geometry: the checks must refuse
// every picture whose planes do not cover it, and everything they pass must
// compose without reading outside the planes. The planes are allocated to
// exactly what their strides and heights say, so a read past them is caught
// by the address sanitizer. Both paths run and must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/video/composer.h"

namespace {

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    std::uint32_t take(std::uint32_t limit) {
        std::uint32_t value = 0;
        for (int i = 0; i < 2 && at < size; ++i) value = value << 8 | data[at++];
        return limit == 0 ? value : value % limit;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torva::media;
    Input in{data, size};
    PicturePlanes planes;
    planes.bits_per_component = in.take(4) == 0 ? static_cast<int>(in.take(17)) : 8;
    planes.layout = static_cast<int>(in.take(6)) - 1;
    planes.width = static_cast<std::int64_t>(in.take(130)) - 1;
    planes.height = static_cast<std::int64_t>(in.take(130)) - 1;
    planes.luma_stride = static_cast<std::ptrdiff_t>(in.take(140)) - 4;
    planes.chroma_stride = static_cast<std::ptrdiff_t>(in.take(140)) - 4;
    const std::uint32_t flags = in.take(256);
    planes.has_sequence_header = flags & 1;
    planes.full_range = flags & 2;
    planes.matrix_coefficients = static_cast<int>(flags >> 2);
    const std::uint32_t target_width = 1 + in.take(96);
    const std::uint32_t target_height = 1 + in.take(96);

    const std::int64_t rows = planes.height > 0 ? planes.height : 0;
    const std::int64_t chroma_rows = planes.layout == Layout420 ? (rows + 1) / 2 : rows;
    const auto plane_size = [](std::ptrdiff_t stride, std::int64_t n) {
        return stride > 0 ? static_cast<std::size_t>(stride) * static_cast<std::size_t>(n) : 0;
    };
    std::vector<std::uint8_t> luma(plane_size(planes.luma_stride, rows));
    std::vector<std::uint8_t> cb(plane_size(planes.chroma_stride, chroma_rows));
    std::vector<std::uint8_t> cr(cb.size());
    for (auto* plane : {&luma, &cb, &cr}) {
        for (auto& b : *plane) b = in.at < size ? data[in.at++] : static_cast<std::uint8_t>(in.at++ * 37);
    }
    // Absent planes are null, as a decoder would give them.
    planes.luma = luma.empty() || (flags & 0x40) ? nullptr : luma.data();
    planes.cb = cb.empty() ? nullptr : cb.data();
    planes.cr = cr.empty() || (flags & 0x80) ? nullptr : cr.data();

    Frame scalar, sse2;
    scalar.width = sse2.width = target_width;
    scalar.height = sse2.height = target_height;
    Composer scalar_path(ComposePath::Scalar), sse2_path(ComposePath::Sse2);
    const auto a = scalar_path.compose(planes, scalar);
    const auto b = sse2_path.compose(planes, sse2);
    if (a.ok() != b.ok()) std::abort();
    if (a.ok()) {
        if (scalar.pixels.size() != std::size_t{target_width} * target_height * 4) std::abort();
        for (std::size_t i = 0; i < scalar.pixels.size(); ++i) {
            if (scalar.pixels[i] != sse2.pixels[i]) std::abort();
        }
    } else if (a.error() != b.error()) {
        std::abort();
    }
    return 0;
}
