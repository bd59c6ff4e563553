// The device's output stream: WASAPI shared mode, event-driven, in the
// default device's mix format; and the watch on the system's devices.
#pragma once

#include "media/mixer/output_stream.h"

namespace torva::win {

// Fails when there is no default output device (as under Wine without sound
// hardware), its mix format is none the mixer writes, or the stream cannot be
// made; the program then runs without sound.
Result<std::unique_ptr<media::OutputStream>> open_wasapi_output(media::OutputStream::DataCallback callback);

// Tells the output when the default output device changes or a device
// becomes active (IMMNotificationClient), so that it reopens there.
std::unique_ptr<media::DeviceWatch> watch_wasapi_devices(media::DeviceEvents events);

}  // namespace torva::win
