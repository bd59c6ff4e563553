/*
 * Derives the conversion factors from two luma weights and the picture's range flag, working in
 * double and narrowing to float only at the end.
 */
#include "media/video/colour_matrix.h"

namespace torva::media {

ColourMatrix colour_matrix(const PicturePlanes& picture) {
    // These literals are BT.709 limited range worked out by the formulas below: 255 / 219 =
    // 1.1643835, 2 * (1 - 0.2126) * 255 / 224 = 1.792741.
    if (!picture.has_sequence_header) return {16.0f, 1.1643835f, 1.792741f, 0.2132486f, 0.5329093f, 2.1124017f};

    const bool bt601 = picture.matrix_coefficients == 5 || picture.matrix_coefficients == 6;
    const double kr = bt601 ? 0.299 : 0.2126;
    const double kb = bt601 ? 0.114 : 0.0722;
    const bool full = picture.full_range;
    const double s = full ? 1.0 : 255.0 / 224.0;
    const double kg = 1 - kr - kb;
    return {
        full ? 0.0f : 16.0f,
        full ? 1.0f : static_cast<float>(255.0 / 219.0),
        static_cast<float>(2 * (1 - kr) * s),
        static_cast<float>(2 * kb * (1 - kb) / kg * s),
        static_cast<float>(2 * kr * (1 - kr) / kg * s),
        static_cast<float>(2 * (1 - kb) * s),
    };
}

}  // namespace torva::media
