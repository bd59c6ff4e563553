// SSE2 is part of every x86-64 processor, so nothing here is probed: the
// build either targets it or has only the reference table. Nothing beyond
// SSE2 is used (no FMA: a fused multiply-add rounds once where the reference
// rounds twice), and every lane runs the reference's operations in its order.
#include <algorithm>
#include <cstring>

#include "media/video/compose_kernels.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// When the test fails the name stays undefined, which #if reads as 0, and the file then supplies
// only the sse2_kernels that returns null.
#define TORVA_HAVE_SSE2 1
#endif

namespace torva::media {

#if TORVA_HAVE_SSE2

namespace {

// Source rows the four lanes of a group may read between them, and taps per
// lane, for the path that widens each source row once per group. Tent
// filters read contiguous rows, so for ordinary scales a group reads a few
// rows more than one lane does; extreme shrinking takes the direct path.
constexpr std::uint32_t widest_span = 16;
// Both limits size stack arrays in vertical_pass (4 * 16 vectors of weights, 16 * 16 floats of
// rows), so raising one also grows the stack frame.
constexpr std::uint32_t most_taps = 16;

// Reads exactly four bytes, at any alignment. Interleaving with zero widens them as unsigned
// values, so 235 becomes 235.0 and not a negative number.
__m128 widen4(const std::uint8_t* p) {
    std::int32_t packed;
    std::memcpy(&packed, p, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero);
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
}

// Reads 16 bytes at any alignment, but `out` must be aligned to 16 bytes because _mm_store_ps
// faults otherwise. `lo` carries bytes 0 to 7 and `hi` bytes 8 to 15, which keeps the floats in
// source order.
void widen16(const std::uint8_t* p, float* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
    const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
    _mm_store_ps(out, _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)));
    _mm_store_ps(out + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)));
    _mm_store_ps(out + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)));
    _mm_store_ps(out + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)));
}

// Four lanes' sums of four columns each, stored as four columns' four lanes.
void store_transposed(__m128 s0, __m128 s1, __m128 s2, __m128 s3, float* out) {
    // s0 goes in as lane 0 over columns 0 to 3 and comes out as column 0 over lanes 0 to 3. The
    // macro overwrites its arguments, which are copies here.
    _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
    _mm_storeu_ps(out, s0);
    _mm_storeu_ps(out + 4, s1);
    _mm_storeu_ps(out + 8, s2);
    _mm_storeu_ps(out + 12, s3);
}

// The last up to three columns, each lane with the reference's loop.
void vertical_tail(const std::uint8_t* plane, std::ptrdiff_t stride, const std::uint32_t* indices,
                   const float* weights, std::uint32_t taps, std::uint32_t from, std::uint32_t width, float* out) {
    // Going one column at a time avoids a four-byte load that would run past `width` in the row.
    for (std::uint32_t x = from; x < width; ++x) {
        for (std::uint32_t lane = 0; lane < group_rows; ++lane) {
            const auto tap = [&](std::uint32_t k) {
                const std::uint8_t* row = plane + static_cast<std::ptrdiff_t>(indices[lane * taps + k]) * stride;
                return weights[lane * taps + k] * static_cast<float>(row[x]);
            };
            float sum = tap(0);
            for (std::uint32_t k = 1; k < taps; ++k) sum += tap(k);
            out[4 * static_cast<std::size_t>(x) + lane] = sum;
        }
    }
}

// Every tap widened where it is read.
void vertical_direct(const std::uint8_t* plane, std::ptrdiff_t stride, const std::uint32_t* indices,
                     const float* weights, std::uint32_t taps, std::uint32_t width, float* out) {
    // With no buffer of widened rows, this path has no limit on taps or on the distance between
    // rows. The price is that a row shared by several lanes is widened again for each of them.
    std::uint32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128 s[group_rows];
        for (std::uint32_t lane = 0; lane < group_rows; ++lane) {
            const auto tap = [&](std::uint32_t k) {
                const std::uint8_t* row = plane + static_cast<std::ptrdiff_t>(indices[lane * taps + k]) * stride + x;
                return _mm_mul_ps(_mm_set1_ps(weights[lane * taps + k]), widen4(row));
            };
            __m128 sum = tap(0);
            for (std::uint32_t k = 1; k < taps; ++k) sum = _mm_add_ps(sum, tap(k));
            s[lane] = sum;
        }
        store_transposed(s[0], s[1], s[2], s[3], out + 4 * static_cast<std::size_t>(x));
    }
    // x is now the first column not yet done. For a width below 4 it is still 0, and the tail does
    // everything.
    vertical_tail(plane, stride, indices, weights, taps, x, width, out);
}

// Neighbouring output rows mostly share source rows, so each source row in the group's span is
// widened to floats once and all lanes then read from that buffer. The columns are taken in blocks
// of 16, then 4, then singly.
void vertical_pass(const std::uint8_t* plane, std::ptrdiff_t stride, const std::uint32_t* indices,
                   const float* weights, std::uint32_t taps, std::uint32_t width, float* out) {
    const std::uint32_t* end = indices + group_rows * taps;
    const std::uint32_t low = *std::min_element(indices, end);
    // Counts the rows from lowest to highest inclusive: indices from 10 to 17 give 8. The 64-bit
    // type keeps the + 1 from wrapping when the indices cover the whole 32-bit range.
    const std::uint64_t reach = std::uint64_t{*std::max_element(indices, end)} - low + 1;
    // This has to come before the arrays below are filled: the first test bounds `rows`, the
    // second bounds `w` and `at`.
    if (reach > widest_span || taps > most_taps) {
        vertical_direct(plane, stride, indices, weights, taps, width, out);
        return;
    }
    __m128 w[group_rows * most_taps];
    std::uint32_t at[group_rows * most_taps];  // where each tap's row sits among the widened rows
    for (std::uint32_t t = 0; t < group_rows * taps; ++t) {
        w[t] = _mm_set1_ps(weights[t]);
        // The offset counts floats, 16 to a row: a tap on row low + 3 reads from rows + 48.
        at[t] = (indices[t] - low) * 16;
    }
    const std::uint8_t* first_row = plane + static_cast<std::ptrdiff_t>(low) * stride;
    // The aligned loads and stores below rely on this alignment. Row slots are 16 floats apart and
    // columns move by 4 or 8, so each address stays a multiple of 16 bytes.
    alignas(16) float rows[widest_span * 16];
    const auto span = static_cast<std::uint32_t>(reach);

    // The four lanes' sums over eight widened columns from `column`, all
    // eight running side by side (each still adds its taps in order).
    const auto sums8 = [&](std::uint32_t column, float* to) {
        // The letters a to d are lanes 0 to 3, and the digits 0 and 1 are the first and second
        // four columns. The eight sums do not depend on each other, so the processor can overlap
        // them without reordering the additions within a sum.
        const float* pa = rows + at[0] + column;
        const float* pb = rows + at[taps] + column;
        const float* pc = rows + at[2 * taps] + column;
        const float* pd = rows + at[3 * taps] + column;
        __m128 a0 = _mm_mul_ps(w[0], _mm_load_ps(pa)), a1 = _mm_mul_ps(w[0], _mm_load_ps(pa + 4));
        __m128 b0 = _mm_mul_ps(w[taps], _mm_load_ps(pb)), b1 = _mm_mul_ps(w[taps], _mm_load_ps(pb + 4));
        __m128 c0 = _mm_mul_ps(w[2 * taps], _mm_load_ps(pc)), c1 = _mm_mul_ps(w[2 * taps], _mm_load_ps(pc + 4));
        __m128 d0 = _mm_mul_ps(w[3 * taps], _mm_load_ps(pd)), d1 = _mm_mul_ps(w[3 * taps], _mm_load_ps(pd + 4));
        for (std::uint32_t k = 1; k < taps; ++k) {
            pa = rows + at[k] + column;
            pb = rows + at[taps + k] + column;
            pc = rows + at[2 * taps + k] + column;
            pd = rows + at[3 * taps + k] + column;
            a0 = _mm_add_ps(a0, _mm_mul_ps(w[k], _mm_load_ps(pa)));
            a1 = _mm_add_ps(a1, _mm_mul_ps(w[k], _mm_load_ps(pa + 4)));
            b0 = _mm_add_ps(b0, _mm_mul_ps(w[taps + k], _mm_load_ps(pb)));
            b1 = _mm_add_ps(b1, _mm_mul_ps(w[taps + k], _mm_load_ps(pb + 4)));
            c0 = _mm_add_ps(c0, _mm_mul_ps(w[2 * taps + k], _mm_load_ps(pc)));
            c1 = _mm_add_ps(c1, _mm_mul_ps(w[2 * taps + k], _mm_load_ps(pc + 4)));
            d0 = _mm_add_ps(d0, _mm_mul_ps(w[3 * taps + k], _mm_load_ps(pd)));
            d1 = _mm_add_ps(d1, _mm_mul_ps(w[3 * taps + k], _mm_load_ps(pd + 4)));
        }
        store_transposed(a0, b0, c0, d0, to);
        // Four columns of four lanes take 16 floats, so the second half starts there.
        store_transposed(a1, b1, c1, d1, to + 16);
    };
    // Reads just the first four floats of each row slot, which are the ones the four-column loop
    // refills before each call.
    const auto sums4 = [&](float* to) {
        __m128 a = _mm_mul_ps(w[0], _mm_load_ps(rows + at[0]));
        __m128 b = _mm_mul_ps(w[taps], _mm_load_ps(rows + at[taps]));
        __m128 c = _mm_mul_ps(w[2 * taps], _mm_load_ps(rows + at[2 * taps]));
        __m128 d = _mm_mul_ps(w[3 * taps], _mm_load_ps(rows + at[3 * taps]));
        for (std::uint32_t k = 1; k < taps; ++k) {
            a = _mm_add_ps(a, _mm_mul_ps(w[k], _mm_load_ps(rows + at[k])));
            b = _mm_add_ps(b, _mm_mul_ps(w[taps + k], _mm_load_ps(rows + at[taps + k])));
            c = _mm_add_ps(c, _mm_mul_ps(w[2 * taps + k], _mm_load_ps(rows + at[2 * taps + k])));
            d = _mm_add_ps(d, _mm_mul_ps(w[3 * taps + k], _mm_load_ps(rows + at[3 * taps + k])));
        }
        store_transposed(a, b, c, d, to);
    };

    std::uint32_t x = 0;
    // A width of 23 is done as one block of 16, one block of 4 and a tail of 3 columns.
    for (; x + 16 <= width; x += 16) {
        // The whole span is widened, including rows between the taps that no lane may use. The
        // buffer must be refilled for each block before sums8 runs, since it holds only the
        // current 16 columns.
        for (std::uint32_t r = 0; r < span; ++r) widen16(first_row + static_cast<std::ptrdiff_t>(r) * stride + x, rows + 16 * r);
        sums8(0, out + 4 * static_cast<std::size_t>(x));
        sums8(8, out + 4 * static_cast<std::size_t>(x + 8));
    }
    for (; x + 4 <= width; x += 4) {
        for (std::uint32_t r = 0; r < span; ++r) {
            // The slots stay 16 floats apart though only four are filled, so that the offsets in
            // `at` hold for both loops.
            _mm_store_ps(rows + 16 * r, widen4(first_row + static_cast<std::ptrdiff_t>(r) * stride + x));
        }
        sums4(out + 4 * static_cast<std::size_t>(x));
    }
    vertical_tail(plane, stride, indices, weights, taps, x, width, out);
}

// A filter's arrays as plain pointers, so that stores of pixels (which may
// alias anything) do not make the compiler fetch them again.
struct Taps4 {
    // The pointers are borrowed: the HorizontalTaps must outlive this struct and its vectors must
    // not be resized meanwhile.
    const std::uint32_t* indices;
    const float* weights;  // broadcast: four copies of each weight
    std::uint32_t taps;
    explicit Taps4(const HorizontalTaps& f) : indices(f.indices.data()), weights(f.broadcast.data()), taps(f.taps) {}
};

// Because the input is transposed, one load fetches the same source column for all four rows. The
// load is unaligned, so `in` needs no special alignment.
__m128 lanes_at(const float* in, std::uint32_t index) { return _mm_loadu_ps(in + 4 * static_cast<std::size_t>(index)); }

// One destination's taps over four lanes at once, for rows `in_a` and
// `in_b` that share the filter. Taps is the tap count when it is known at
// compile time, 0 otherwise; either way the sums are the reference's.
template <int Taps>
[[gnu::always_inline]] inline void filter4_pair(const float* in_a, const float* in_b, const Taps4& f, std::uint32_t i,
                                                __m128& a, __m128& b) {
    // A fixed Taps must equal f.taps, or the offsets below would point into another destination's
    // taps. The switches that choose the instantiation guarantee this.
    const std::uint32_t taps = Taps > 0 ? static_cast<std::uint32_t>(Taps) : f.taps;
    const std::uint32_t* indices = f.indices + static_cast<std::size_t>(i) * taps;
    // Weights are stored four times over, so their offset is four times that of the indices:
    // destination 5 with 2 taps has indices from 10 and weights from 40.
    const float* weights = f.weights + 4 * static_cast<std::size_t>(i) * taps;
    // One tap is a copy and its weight is not read, just as in filter_one. Taps is a constant, so
    // the branch is settled at compile time.
    if (Taps == 1) {
        a = lanes_at(in_a, indices[0]);
        b = lanes_at(in_b, indices[0]);
    } else if (Taps == 2) {
        const __m128 w0 = _mm_loadu_ps(weights), w1 = _mm_loadu_ps(weights + 4);
        a = _mm_add_ps(_mm_mul_ps(w1, lanes_at(in_a, indices[1])), _mm_mul_ps(w0, lanes_at(in_a, indices[0])));
        b = _mm_add_ps(_mm_mul_ps(w1, lanes_at(in_b, indices[1])), _mm_mul_ps(w0, lanes_at(in_b, indices[0])));
    } else {
        a = _mm_mul_ps(_mm_loadu_ps(weights), lanes_at(in_a, indices[0]));
        b = _mm_mul_ps(_mm_loadu_ps(weights), lanes_at(in_b, indices[0]));
        for (std::uint32_t k = 1; k < taps; ++k) {
            const __m128 w = _mm_loadu_ps(weights + 4 * k);
            a = _mm_add_ps(a, _mm_mul_ps(w, lanes_at(in_a, indices[k])));
            b = _mm_add_ps(b, _mm_mul_ps(w, lanes_at(in_b, indices[k])));
        }
    }
}

// The same arithmetic as filter4_pair for a single input. A change to one must be made in the
// other, or luma would differ depending on whether opacity was filtered beforehand.
template <int Taps>
[[gnu::always_inline]] inline __m128 filter4(const float* in, const Taps4& f, std::uint32_t i) {
    const std::uint32_t taps = Taps > 0 ? static_cast<std::uint32_t>(Taps) : f.taps;
    const std::uint32_t* indices = f.indices + static_cast<std::size_t>(i) * taps;
    const float* weights = f.weights + 4 * static_cast<std::size_t>(i) * taps;
    if (Taps == 1) return lanes_at(in, indices[0]);
    if (Taps == 2) {
        return _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(weights + 4), lanes_at(in, indices[1])),
                          _mm_mul_ps(_mm_loadu_ps(weights), lanes_at(in, indices[0])));
    }
    __m128 sum = _mm_mul_ps(_mm_loadu_ps(weights), lanes_at(in, indices[0]));
    for (std::uint32_t k = 1; k < taps; ++k) sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(weights + 4 * k), lanes_at(in, indices[k])));
    return sum;
}

template <int Taps>
void horizontal_with(const float* in, const Taps4& f, std::uint32_t first, std::uint32_t count, float* out) {
    // All four lanes are written at the absolute position of the destination, so `out` must have
    // room for 4 * (first + count) floats.
    for (std::uint32_t i = first; i < first + count; ++i) _mm_storeu_ps(out + 4 * static_cast<std::size_t>(i), filter4<Taps>(in, f, i));
}

void horizontal_pass(const float* in, const HorizontalTaps& filter, std::uint32_t first, std::uint32_t count,
                     float* out) {
    const Taps4 f(filter);
    // Counts 1 to 3 get loops of fixed length. Other counts go to instantiation 0, which reads the
    // count from the filter at run time.
    switch (filter.taps) {
        case 1: return horizontal_with<1>(in, f, first, count, out);
        case 2: return horizontal_with<2>(in, f, first, count, out);
        case 3: return horizontal_with<3>(in, f, first, count, out);
        default: return horizontal_with<0>(in, f, first, count, out);
    }
}

// Lower bound first, then upper, as in clamp_level.
__m128 clamp_levels(__m128 v) { return _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f)); }

// The reference's rounding (add a half, clamp to 0..255, truncate) of a
// level already in 0..255.00003 (a clamped level times an opacity of at
// most 255 * 0.003921569): the sum lies in 0.5..255.50003, where the clamp
// changes nothing that truncation keeps, so it is left out.
__m128i round_level_in_range(__m128 v) { return _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(0.5f))); }

// Each coefficient is spread over four lanes once per compose call, so that convert4 does not
// repeat the work for each pixel.
struct Matrix4 {
    __m128 offset, scale, cr_to_r, cb_to_g, cr_to_g, cb_to_b;
    explicit Matrix4(const ColourMatrix& m)
        : offset(_mm_set1_ps(m.offset)),
          scale(_mm_set1_ps(m.luma_scale)),
          cr_to_r(_mm_set1_ps(m.cr_to_r)),
          cb_to_g(_mm_set1_ps(m.cb_to_g)),
          cr_to_g(_mm_set1_ps(m.cr_to_g)),
          cb_to_b(_mm_set1_ps(m.cb_to_b)) {}
};

// This is convert_pixel for one output column in four rows. The operations must keep its grouping:
// in g the cb product is subtracted first and the cr product second, and joining the two could
// change the last bit.
[[gnu::always_inline]] inline __m128i convert4(__m128 luma_level, __m128 alpha_level, __m128 cb, __m128 cr,
                                               const Matrix4& m) {
    const __m128 middle = _mm_set1_ps(128.0f);
    const __m128 opacity = clamp_levels(_mm_mul_ps(_mm_sub_ps(alpha_level, m.offset), m.scale));
    // Must remain the same literal as inverse_255 in the reference.
    const __m128 a = _mm_mul_ps(opacity, _mm_set1_ps(0.003921569f));
    const __m128 y = _mm_mul_ps(_mm_sub_ps(luma_level, m.offset), m.scale);
    const __m128 u = _mm_sub_ps(cb, middle);
    const __m128 v = _mm_sub_ps(cr, middle);
    const __m128 r = clamp_levels(_mm_add_ps(y, _mm_mul_ps(m.cr_to_r, v)));
    const __m128 g = clamp_levels(_mm_sub_ps(_mm_sub_ps(y, _mm_mul_ps(m.cb_to_g, u)), _mm_mul_ps(m.cr_to_g, v)));
    const __m128 b = clamp_levels(_mm_add_ps(y, _mm_mul_ps(m.cb_to_b, u)));
    // The rounding helper may be used because both factors are already clamped: b is at most 255
    // and a is about 1 at most.
    const __m128i ib = round_level_in_range(_mm_mul_ps(b, a));
    const __m128i ig = round_level_in_range(_mm_mul_ps(g, a));
    const __m128i ir = round_level_in_range(_mm_mul_ps(r, a));
    const __m128i ia = round_level_in_range(opacity);
    // Each value fits in 8 bits, so the shifted fields do not overlap and OR is enough to pack
    // them.
    return _mm_or_si128(_mm_or_si128(ib, _mm_slli_epi32(ig, 8)), _mm_or_si128(_mm_slli_epi32(ir, 16), _mm_slli_epi32(ia, 24)));
}

// LumaTaps: -1 when the luma pass is the identity; ChromaTaps: -1 without
// chroma; otherwise the tap count, or 0 for any count.
template <int LumaTaps, int ChromaTaps>
std::uint32_t compose_with(const RowGroup& g, const HorizontalTaps& luma_filter, const HorizontalTaps& chroma_filter,
                           const ColourMatrix& matrix, std::uint32_t first, std::uint32_t count) {
    const Matrix4 m(matrix);
    const Taps4 luma(luma_filter), chroma(chroma_filter);
    // The group's fields are copied to locals for the reason given at Taps4: a store through `out`
    // could otherwise force them to be read again.
    const float* luma_in = g.luma;
    const float* alpha_in = g.alpha;
    const bool alpha_filtered = g.alpha_filtered;
    const float* cb_in = g.cb;
    const float* cr_in = g.cr;
    std::uint8_t* out = g.out;
    const std::size_t stride = g.stride;
    const std::uint32_t rows = g.rows;
    // A true comparison sets all bits of its lane, which is -1 as an integer, so subtracting the
    // mask adds one to that lane's count. Lanes that are not stored are counted here too and left
    // out at the end.
    __m128i clear = _mm_setzero_si128();  // per lane

    // Gives the finished pixels of column i, one per row, and updates the clear counts. It must
    // therefore run exactly once for each column.
    const auto pixel4 = [&](std::uint32_t i) __attribute__((always_inline)) {
        __m128 y, a;
        if (LumaTaps < 0) {
            y = lanes_at(luma_in, i);
            a = lanes_at(alpha_in, i);
        } else if (alpha_filtered) {
            // This branch is still instantiated when LumaTaps is -1, though it never runs then.
            // Substituting 1 gives it a valid tap count.
            y = filter4<LumaTaps < 0 ? 1 : LumaTaps>(luma_in, luma, i);
            a = lanes_at(alpha_in, i);
        } else {
            // Opacity has the same source width as luma and uses the same filter, so both are
            // filtered in one walk over the taps.
            filter4_pair<LumaTaps < 0 ? 1 : LumaTaps>(luma_in, alpha_in, luma, i, y, a);
        }
        __m128 cb = _mm_set1_ps(128.0f), cr = cb;
        // Without chroma both vectors keep 128, and the null cb and cr pointers are not read.
        if (ChromaTaps >= 0) filter4_pair<ChromaTaps < 0 ? 1 : ChromaTaps>(cb_in, cr_in, chroma, i, cb, cr);
        // A lane whose opacity level is at or below black is a clear pixel.
        clear = _mm_sub_epi32(clear, _mm_castps_si128(_mm_cmple_ps(a, m.offset)));
        return convert4(y, a, cb, cr, m);
    };

    const std::uint32_t end = first + count;
    std::uint32_t i = first;
    for (; i + 4 <= end; i += 4) {
        // Each vector holds one column's pixels for four rows. The transpose turns them into four
        // rows of four adjacent pixels, so each row takes one 16-byte store. The casts only
        // relabel the bits and convert nothing.
        __m128 c0 = _mm_castsi128_ps(pixel4(i));
        __m128 c1 = _mm_castsi128_ps(pixel4(i + 1));
        __m128 c2 = _mm_castsi128_ps(pixel4(i + 2));
        __m128 c3 = _mm_castsi128_ps(pixel4(i + 3));
        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
        const __m128 lanes[group_rows] = {c0, c1, c2, c3};
        // Lanes from `rows` on are computed but not stored, since the output may have no rows
        // there.
        for (std::uint32_t lane = 0; lane < rows; ++lane) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + lane * stride + 4 * static_cast<std::size_t>(i)),
                             _mm_castps_si128(lanes[lane]));
        }
    }
    // The last up to three pixels are stored four bytes at a time, so nothing at or beyond `end`
    // is written.
    for (; i < end; ++i) {
        alignas(16) std::uint32_t lanes[group_rows];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), pixel4(i));
        for (std::uint32_t lane = 0; lane < rows; ++lane) {
            // x86 stores the low byte first, which gives the reference's order of B, G, R, A.
            std::memcpy(out + lane * stride + 4 * static_cast<std::size_t>(i), &lanes[lane], 4);
        }
    }
    alignas(16) std::uint32_t counts[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(counts), clear);
    std::uint32_t total = 0;
    // Padding lanes repeat the last row and would count its clear pixels again. With rows = 2 and
    // counts 3, 1, 1, 1 the result is 4, not 6.
    for (std::uint32_t lane = 0; lane < rows; ++lane) total += counts[lane];
    return total;
}

// Second step of the choice made in compose_pixels. Five luma cases times five chroma cases give
// 25 instantiations of compose_with, so another fixed tap count adds a whole row or column of
// them.
template <int LumaTaps>
std::uint32_t compose_luma(const RowGroup& g, const HorizontalTaps& luma, const HorizontalTaps& chroma,
                           const ColourMatrix& matrix, std::uint32_t first, std::uint32_t count) {
    // Only cb is tested, so cb and cr must be null together.
    if (!g.cb) return compose_with<LumaTaps, -1>(g, luma, chroma, matrix, first, count);
    switch (chroma.taps) {
        case 1: return compose_with<LumaTaps, 1>(g, luma, chroma, matrix, first, count);
        case 2: return compose_with<LumaTaps, 2>(g, luma, chroma, matrix, first, count);
        case 3: return compose_with<LumaTaps, 3>(g, luma, chroma, matrix, first, count);
        default: return compose_with<LumaTaps, 0>(g, luma, chroma, matrix, first, count);
    }
}

std::uint32_t compose_pixels(const RowGroup& g, const HorizontalTaps& luma, const HorizontalTaps& chroma,
                             const ColourMatrix& matrix, std::uint32_t first, std::uint32_t count) {
    // Asked before the tap count, so that an identity filter takes the copying path whatever its
    // `taps` says.
    if (luma.identity) return compose_luma<-1>(g, luma, chroma, matrix, first, count);
    switch (luma.taps) {
        case 1: return compose_luma<1>(g, luma, chroma, matrix, first, count);
        case 2: return compose_luma<2>(g, luma, chroma, matrix, first, count);
        case 3: return compose_luma<3>(g, luma, chroma, matrix, first, count);
        default: return compose_luma<0>(g, luma, chroma, matrix, first, count);
    }
}

}  // namespace

const ComposeKernels* sse2_kernels() noexcept {
    // The table is a static constant, so the returned pointer stays valid for the whole run.
    static constexpr ComposeKernels table{vertical_pass, horizontal_pass, compose_pixels};
    return &table;
}

#else

// A caller that gets null has to use scalar_kernels instead.
const ComposeKernels* sse2_kernels() noexcept { return nullptr; }

#endif

}  // namespace torva::media
