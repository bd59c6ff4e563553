/*
 * Lays frames out in a grid of equal cells, left to right and then down, and writes a line of
 * dot-font text under each. The grid is sized first from the largest frame, which is what lets the
 * drawing helpers place pixels by offset alone. Each cell then gets its frame blended over a
 * checkerboard, followed by its label. The sheet being built is the only state, passed by
 * reference through the helpers.
 */
#include "contact_sheet.h"

#include <algorithm>
#include <cctype>

namespace torva::tool {

namespace {

constexpr std::uint32_t columns_at_most = 6;
constexpr std::uint32_t gap = 4;
constexpr std::uint32_t scale = 2;  // pixels per font dot
// Ten pixels of glyph with two spare above and two below, 14 in all.
constexpr std::uint32_t label_height = 5 * scale + 4;

// A 3 x 5 dot font: five rows of three bits, the top row first.
std::uint16_t glyph(char c) {
    static constexpr struct {
        char c;
        std::uint16_t rows;
    } font[] = {
        {'0', 0b111'101'101'101'111}, {'1', 0b010'110'010'010'111}, {'2', 0b111'001'111'100'111},
        {'3', 0b111'001'111'001'111}, {'4', 0b101'101'111'001'001}, {'5', 0b111'100'111'001'111},
        {'6', 0b111'100'111'101'111}, {'7', 0b111'001'001'001'001}, {'8', 0b111'101'111'101'111},
        {'9', 0b111'101'111'001'111}, {'A', 0b010'101'111'101'101}, {'B', 0b110'101'110'101'110},
        {'C', 0b011'100'100'100'011}, {'D', 0b110'101'101'101'110}, {'E', 0b111'100'110'100'111},
        {'F', 0b111'100'110'100'100}, {'G', 0b011'100'101'101'011}, {'H', 0b101'101'111'101'101},
        {'I', 0b111'010'010'010'111}, {'J', 0b001'001'001'101'010}, {'K', 0b101'101'110'101'101},
        {'L', 0b100'100'100'100'111}, {'M', 0b101'111'111'101'101}, {'N', 0b110'101'101'101'101},
        {'O', 0b010'101'101'101'010}, {'P', 0b110'101'110'100'100}, {'Q', 0b010'101'101'110'011},
        {'R', 0b110'101'110'101'101}, {'S', 0b011'100'010'001'110}, {'T', 0b111'010'010'010'010},
        {'U', 0b101'101'101'101'111}, {'V', 0b101'101'101'101'010}, {'W', 0b101'101'111'111'101},
        {'X', 0b101'101'010'101'101}, {'Y', 0b101'101'010'010'010}, {'Z', 0b111'001'010'100'111},
        {'_', 0b000'000'000'000'111}, {'-', 0b000'000'111'000'000}, {'.', 0b000'000'000'000'010},
        {':', 0b000'010'000'010'000}, {'/', 0b001'001'010'100'100},
    };
    // The font has capitals only. The cast matters because toupper is undefined for negative
    // values, which a plain char can hold for non-ASCII bytes.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& g : font)
        if (g.c == upper) return g.rows;
    return c == ' ' ? 0 : 0b111'111'111'111'111;  // a block for what the font lacks
}

void put(media::Frame& sheet, std::uint32_t x, std::uint32_t y, std::uint8_t grey) {
    // Clips instead of failing, so label drawing needs no bounds arithmetic of its own.
    if (x >= sheet.width || y >= sheet.height) return;
    std::uint8_t* p = &sheet.pixels[(std::size_t{y} * sheet.width + x) * 4];
    p[0] = p[1] = p[2] = grey;
    p[3] = 255;
}

void write_label(media::Frame& sheet, std::uint32_t x0, std::uint32_t y0, std::uint32_t width, const std::string& text) {
    for (std::uint32_t y = 0; y < label_height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) put(sheet, x0 + x, y0 + y, 255);
    const std::uint32_t advance = 4 * scale;
    // Each character takes 8 pixels, 6 of dots and 2 of space, so a 96 pixel cell holds 12 and
    // longer text is cut off.
    const std::size_t fits = width / advance;
    for (std::size_t i = 0; i < text.size() && i < fits; ++i) {
        const std::uint16_t rows = glyph(text[i]);
        for (std::uint32_t row = 0; row < 5; ++row)
            for (std::uint32_t col = 0; col < 3; ++col) {
                // Row 0, column 0 is bit 14 and row 4, column 2 is bit 0, matching the
                // top-row-first order of the font.
                if (!(rows >> ((4 - row) * 3 + (2 - col)) & 1)) continue;
                for (std::uint32_t dy = 0; dy < scale; ++dy)
                    for (std::uint32_t dx = 0; dx < scale; ++dx)
                        put(sheet, x0 + 2 + static_cast<std::uint32_t>(i) * advance + col * scale + dx,
                            y0 + 2 + row * scale + dy, 0);
            }
    }
}

// The frame over a checkerboard: premultiplied colour plus what shows through.
void draw_frame(media::Frame& sheet, std::uint32_t x0, std::uint32_t y0, const media::Frame& frame) {
    for (std::uint32_t y = 0; y < frame.height; ++y)
        for (std::uint32_t x = 0; x < frame.width; ++x) {
            // Neither pixel access is bounds-checked: the frame must hold width x height x 4 bytes
            // and lie wholly inside the sheet at x0, y0.
            const std::uint8_t* s = &frame.pixels[(std::size_t{y} * frame.width + x) * 4];
            const unsigned board = ((x / 8 + y / 8) % 2) ? 204 : 153;
            std::uint8_t* d = &sheet.pixels[(std::size_t{y0 + y} * sheet.width + x0 + x) * 4];
            // The colour already carries its alpha, so only the board is weighted, and adding 127
            // rounds the division. Colour 100 at alpha 128 over board 204 gives 100 + 102 = 202.
            // The cap at 255 stops a colour larger than its alpha from wrapping.
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<std::uint8_t>(std::min(255u, s[c] + (board * (255u - s[3]) + 127) / 255));
            d[3] = 255;
        }
}

}  // namespace

media::Frame contact_sheet(const std::vector<SheetEntry>& entries) {
    media::Frame sheet;
    // Also keeps columns from being 0 in the division below.
    if (entries.empty()) return sheet;
    std::uint32_t cell_w = 0, cell_h = 0;
    for (const SheetEntry& e : entries) {
        cell_w = std::max(cell_w, e.frame.width);
        cell_h = std::max(cell_h, e.frame.height);
    }
    cell_w = std::max<std::uint32_t>(cell_w, 12 * 4 * scale);  // room for a short label
    const auto count = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t columns = std::min(count, columns_at_most);
    // Rounds up: 7 entries in 6 columns need 2 rows.
    const std::uint32_t rows = (count + columns - 1) / columns;
    sheet.width = gap + columns * (cell_w + gap);
    sheet.height = gap + rows * (cell_h + label_height + gap);
    // All 255 is opaque white, which remains visible in the gaps and beside frames smaller than
    // their cell.
    sheet.pixels.assign(std::size_t{sheet.width} * sheet.height * 4, 255);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t x0 = gap + (i % columns) * (cell_w + gap);
        const std::uint32_t y0 = gap + (i / columns) * (cell_h + label_height + gap);
        draw_frame(sheet, x0, y0, entries[i].frame);
        write_label(sheet, x0, y0 + cell_h, cell_w, std::to_string(entries[i].ms) + " " + entries[i].clip);
    }
    return sheet;
}

}  // namespace torva::tool
