/*
 * Feeds AV1 samples to libdav1d and hands out finished pictures one at a time. next_picture
 * carries its state between calls: next_sample_ is the next sample to wrap, and pending_ holds a
 * wrapped one that the decoder has not accepted yet. The sample index travels through the decoder
 * as the timestamp and comes back with the picture. open has to succeed before next_picture is
 * called, and rewind resets the state for another pass.
 */
#include "media/video/av1_decoder.h"

#include <cerrno>
#include <string>

namespace torva::media {

namespace {

Failure<std::string> dav1d_failure(const char* step, int code) {
    return fail(std::string("dav1d ") + step + " failed (" + std::to_string(code) + ")");
}

// Coded pictures (colour and opacity stacked) of the largest characters for
// one and for two decoder threads, measured with torva-video-cost.
constexpr std::uint64_t one_thread_pixels = 400 * 800;
constexpr std::uint64_t two_thread_pixels = 1024 * 2048;

// The samples live in the clip's file buffer, which outlives the decoder, so
// there is nothing to free.
void keep_sample(const std::uint8_t*, void*) {}

}  // namespace

// 400 x 800 coded pixels give 1 thread and 1024 x 2048 give 2, given at least 2 logical
// processors. Above that, 3 processors give 3 threads and 16 give 4.
int decoder_thread_count(unsigned logical_processors, std::uint32_t coded_width, std::uint32_t coded_height) noexcept {
    const std::uint64_t pixels = static_cast<std::uint64_t>(coded_width) * coded_height;
    if (pixels <= one_thread_pixels || logical_processors == 1) return 1;
    if (pixels <= two_thread_pixels || logical_processors == 0) return 2;
    return logical_processors < 4 ? static_cast<int>(logical_processors) : 4;
}

DecodedPicture::~DecodedPicture() { dav1d_picture_unref(&picture_); }

// Copies pointers, not pixels, so the planes are valid only while `picture` is held. Without a
// sequence header the colour fields keep their defaults.
PicturePlanes planes_of(const Dav1dPicture& picture) noexcept {
    PicturePlanes planes;
    planes.bits_per_component = picture.p.bpc;
    planes.layout = static_cast<int>(picture.p.layout);
    planes.width = picture.p.w;
    planes.height = picture.p.h;
    planes.luma = static_cast<const std::uint8_t*>(picture.data[0]);
    planes.cb = static_cast<const std::uint8_t*>(picture.data[1]);
    planes.cr = static_cast<const std::uint8_t*>(picture.data[2]);
    planes.luma_stride = picture.stride[0];
    planes.chroma_stride = picture.stride[1];
    if (picture.seq_hdr) {
        planes.has_sequence_header = true;
        planes.matrix_coefficients = static_cast<int>(picture.seq_hdr->mtrx);
        planes.full_range = picture.seq_hdr->color_range != 0;
    }
    return planes;
}

Av1Decoder::~Av1Decoder() {
    dav1d_data_unref(&pending_);
    if (context_) dav1d_close(&context_);
}

Status<> Av1Decoder::open(int threads) {
    Dav1dSettings settings;
    dav1d_default_settings(&settings);
    settings.n_threads = threads;
    const int rc = dav1d_open(&context_, &settings);
    if (rc < 0) {
        // Keeps the destructor and rewind from using a context that was not opened.
        context_ = nullptr;
        return dav1d_failure("open", rc);
    }
    return done();
}

Result<bool> Av1Decoder::next_picture(Bytes file, const std::vector<Sample>& samples, DecodedPicture& out) {
    for (;;) {
        bool sent = false;
        if (!has_pending_ && next_sample_ < samples.size()) {
            const Sample& sample = samples[next_sample_];
            // The offset is tested first so that the subtraction cannot wrap. In a 1000-byte file,
            // offset 900 with size 200 fails because only 100 bytes are left.
            if (sample.offset > file.size() || sample.size > file.size() - sample.offset) {
                return dav1d_failure("data", DAV1D_ERR(EINVAL));
            }
            const int rc = dav1d_data_wrap(&pending_, file.data() + sample.offset, sample.size, keep_sample, nullptr);
            if (rc < 0) return dav1d_failure("data", rc);
            pending_.m.timestamp = static_cast<std::int64_t>(next_sample_);
            has_pending_ = true;
            ++next_sample_;
        }
        if (has_pending_) {
            // EAGAIN means the decoder is full: the sample stays in pending_, a picture is fetched
            // below to make room, and the same sample is sent again on a later pass or call.
            const int rc = dav1d_send_data(context_, &pending_);
            if (rc == 0) {
                sent = true;
                has_pending_ = false;
            } else if (rc != DAV1D_ERR(EAGAIN)) {
                dav1d_data_unref(&pending_);
                has_pending_ = false;
                return dav1d_failure("decoding", rc);
            }
        }
        const int rc = dav1d_get_picture(context_, &out.get());
        if (rc == 0) return true;
        if (rc != DAV1D_ERR(EAGAIN)) return dav1d_failure("decoding", rc);
        // A pass that sent the last sample is not yet the end: the decoder may still hold delayed
        // pictures, so it is asked once more without new data.
        if (next_sample_ >= samples.size() && !has_pending_ && !sent) return false;
    }
}

void Av1Decoder::rewind() noexcept {
    // A sample left pending would otherwise be sent ahead of sample 0. The flush then drops what
    // the decoder itself still holds.
    dav1d_data_unref(&pending_);
    has_pending_ = false;
    if (context_) dav1d_flush(context_);
    next_sample_ = 0;
}

}  // namespace torva::media
