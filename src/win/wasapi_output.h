// The device's output stream: WASAPI shared mode, event-driven, in the
// default device's mix format.
#pragma once

#include "media/mixer/output_stream.h"

namespace torva::win {

// Fails when there is no default output device (as under Wine without sound
// hardware), its mix format is none the mixer writes, or the stream cannot be
// made; the program then runs without sound.
Result<std::unique_ptr<media::OutputStream>> open_wasapi_output(media::OutputStream::DataCallback callback);

}  // namespace torva::win
