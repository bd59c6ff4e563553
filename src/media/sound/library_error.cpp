/*
 * Sorts the audio library's integer codes into families and builds this program's errors from
 * them. Both public functions rest on the same sorting, so moving a code to another family changes
 * its message and may also change whether a caller takes it for damaged data. A code without a
 * case of its own counts as malformed.
 */
#include "media/sound/library_error.h"

#include <cerrno>
#include <string>

extern "C" {
#include <libavutil/error.h>
}

namespace torva::media {

namespace {

enum class Family { InputOutput, Unsupported, Seek, Limit, Reset, Malformed };

Family family_of(int code) noexcept {
    switch (code) {
        // AVERROR turns an errno value into the negative form that the library's calls return, so
        // the labels match those codes directly.
        case AVERROR(EIO):
        case AVERROR_EOF:
        case AVERROR(ENOENT):
        case AVERROR(EACCES):
            return Family::InputOutput;
        case AVERROR_PATCHWELCOME:
        case AVERROR(ENOSYS):
        case AVERROR_DECODER_NOT_FOUND:
        case AVERROR_DEMUXER_NOT_FOUND:
        case AVERROR_OPTION_NOT_FOUND:
            return Family::Unsupported;
        case AVERROR(ESPIPE):
            return Family::Seek;
        // Kept apart from malformed data, so that running out of memory is not mistaken for a
        // damaged packet and replaced by silence.
        case AVERROR(ENOMEM):
        case AVERROR(ERANGE):
            return Family::Limit;
        case AVERROR_INPUT_CHANGED:
            return Family::Reset;
        default:
            // Invalid data above all, and whatever else a decoder or demuxer
            // says about the stream it was given.
            return Family::Malformed;
    }
}

std::string describe(int code) {
    // For a code it does not know the library still writes a generic text.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

bool is_damaged_data(int code) noexcept { return family_of(code) == Family::Malformed; }

SoundError library_error(int code) {
    switch (family_of(code)) {
        case Family::InputOutput: return {SoundErrorKind::InputOutput, describe(code)};
        case Family::Unsupported: return {SoundErrorKind::Unsupported, describe(code)};
        case Family::Seek: return {SoundErrorKind::Other, "seek error: " + describe(code)};
        case Family::Limit: return {SoundErrorKind::Other, "limit reached: " + describe(code)};
        case Family::Reset: return {SoundErrorKind::Other, "decoder needs to be reset"};
        case Family::Malformed: break;
    }
    return {SoundErrorKind::Other, "malformed stream: " + describe(code)};
}

}  // namespace torva::media
