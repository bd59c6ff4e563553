// The conversion from the picture's YCbCr levels to RGB on the 0 to 255 scale.
#pragma once

#include "media/video/picture_planes.h"

namespace torva::media {

struct ColourMatrix {
    float offset;      // the luma level of black
    float luma_scale;  // from the luma range to 0..255
    float cr_to_r;
    float cb_to_g;
    float cr_to_g;
    float cb_to_b;
};

// BT.601 for matrix codes 5 and 6, BT.709 for every other code; pictures
// without a sequence header are taken as BT.709 limited range.
ColourMatrix colour_matrix(const PicturePlanes& picture);

}  // namespace torva::media
