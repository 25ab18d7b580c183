#include "text_page.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>

namespace bench {

namespace {

// The face, in pixels at 300 dpi for 11 points: x-height, ascender,
// descender below the baseline, a stem's width and a bowl's top and bottom.
constexpr double x_height = 21;
constexpr double ascender = 31;
constexpr double descender = 10;
constexpr double stem = 4;
constexpr double hairline = 2;
constexpr int samples = 4;  // a pixel's samples across and down: 17 levels of ink
constexpr int ink_levels = samples * samples + 1;
constexpr std::int32_t line_pitch = 56;  // 13.5 points of leading
constexpr std::int32_t word_gap = 14;

// One part of a letter, in the letter's own units: x from its left edge,
// y downward from the baseline (the x-height's top is at -x_height).
struct stroke {
    enum class kind {
        box,    // [x0, x1) x [y0, y1): stems, bars, ascenders, descenders
        bowl,   // the ring inside the box: stems at its sides, hairlines at top and bottom
        arch,   // the ring's upper half (n, m, h)
        cup,    // its lower half (u)
        slant,  // a stem from (x0, y0) to (x1, y1) (v, w, k)
        dot,    // a disc of radius x1 around (x0, y0)
    } what;
    double x0, y0, x1, y1;
    // A bowl open on its right between these heights, in halves of its
    // height from its middle (c, e); equal: closed.
    double open_from = 0;
    double open_to = 0;
};

struct letter_shape {
    double advance;  // the pen moves this far: the letter and its side bearings
    std::vector<stroke> strokes;
};

bool in_ring(const stroke& part, double x, double y, double* centre_y) {
    const double centre_x = (part.x0 + part.x1) / 2;
    *centre_y = (part.y0 + part.y1) / 2;
    const double outer_x = (part.x1 - part.x0) / 2;
    const double outer_y = (part.y1 - part.y0) / 2;
    const double inner_x = outer_x - stem;
    const double inner_y = outer_y - hairline;
    const auto squared = [](double v) { return v * v; };
    const bool outside_inner =
        squared((x - centre_x) / inner_x) + squared((y - *centre_y) / inner_y) > 1;
    const bool inside_outer =
        squared((x - centre_x) / outer_x) + squared((y - *centre_y) / outer_y) <= 1;
    if (!inside_outer || !outside_inner) {
        return false;
    }
    const double height = (y - *centre_y) / outer_y;
    return part.open_from == part.open_to || x < centre_x || height < part.open_from ||
           height > part.open_to;
}

bool inked(const stroke& part, double x, double y) {
    double centre_y = 0;
    switch (part.what) {
        case stroke::kind::box: return x >= part.x0 && x < part.x1 && y >= part.y0 && y < part.y1;
        case stroke::kind::bowl: return in_ring(part, x, y, &centre_y);
        case stroke::kind::arch: return in_ring(part, x, y, &centre_y) && y <= centre_y;
        case stroke::kind::cup: return in_ring(part, x, y, &centre_y) && y >= centre_y;
        case stroke::kind::slant: {
            const double dx = part.x1 - part.x0;
            const double dy = part.y1 - part.y0;
            const double along = std::clamp(
                ((x - part.x0) * dx + (y - part.y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            return std::hypot(x - part.x0 - along * dx, y - part.y0 - along * dy) <= stem / 2;
        }
        case stroke::kind::dot: break;
    }
    return std::hypot(x - part.x0, y - part.y0) <= part.x1;
}

using kind = stroke::kind;

// A lower-case alphabet of the shapes text is made of, a few capitals and
// the full stop and comma.
const std::map<char, letter_shape>& alphabet() {
    constexpr double x = x_height;
    constexpr double a = ascender;
    constexpr double d = descender;
    static const std::map<char, letter_shape> letters = {
        {'o', {22, {{kind::bowl, 2, -x - 0.5, 20, 0.5}}}},
        {'c', {19, {{kind::bowl, 2, -x - 0.5, 19, 0.5, -0.45, 0.45}}}},
        {'e',
         {20,
          {{kind::bowl, 2, -x - 0.5, 19, 0.5, 0.1, 0.6},
           {kind::box, 3, -x / 2 - 1, 17, -x / 2 + 1}}}},
        {'a',
         {20,
          {{kind::bowl, 2, -12, 16, 0.5},
           {kind::box, 14, -16, 18, 0},
           {kind::arch, 3, -x - 0.5, 18, -9}}}},
        {'n',
         {22,
          {{kind::box, 2, -x, 6, 0},
           {kind::arch, 2, -x - 0.5, 20, -1.5},
           {kind::box, 16, -11.5, 20, 0}}}},
        {'m',
         {33,
          {{kind::box, 2, -x, 6, 0},
           {kind::arch, 2, -x - 0.5, 18, -1.5},
           {kind::box, 14, -11.5, 18, 0},
           {kind::arch, 14, -x - 0.5, 30, -1.5},
           {kind::box, 26, -11.5, 30, 0}}}},
        {'h',
         {22,
          {{kind::box, 2, -a, 6, 0},
           {kind::arch, 2, -x - 0.5, 20, -1.5},
           {kind::box, 16, -11.5, 20, 0}}}},
        {'u',
         {22,
          {{kind::box, 2, -x, 6, -9.5},
           {kind::cup, 2, -19.5, 20, 0.5},
           {kind::box, 16, -x, 20, 0}}}},
        {'r', {15, {{kind::box, 2, -x, 6, 0}, {kind::box, 6, -x, 14, -x + 3}}}},
        {'l', {10, {{kind::box, 3, -a, 7, 0}}}},
        {'i', {10, {{kind::box, 3, -x, 7, 0}, {kind::dot, 5, -28, 2.8, 0}}}},
        {'t', {13, {{kind::box, 3, -27, 7, 0}, {kind::box, 0.5, -x, 12, -x + 2.5}}}},
        {'f',
         {13,
          {{kind::box, 4, -a + 1, 8, 0},
           {kind::box, 1, -x, 12, -x + 2.5},
           {kind::box, 6, -a + 1, 13, -a + 3}}}},
        {'d', {22, {{kind::bowl, 2, -x - 0.5, 19, 0.5}, {kind::box, 15, -a, 19, 0}}}},
        {'b', {22, {{kind::box, 2, -a, 6, 0}, {kind::bowl, 3, -x - 0.5, 20, 0.5}}}},
        {'p', {22, {{kind::box, 2, -x, 6, d}, {kind::bowl, 3, -x - 0.5, 20, 0.5}}}},
        {'q', {22, {{kind::bowl, 2, -x - 0.5, 19, 0.5}, {kind::box, 15, -x, 19, d}}}},
        {'g',
         {21,
          {{kind::bowl, 2, -x - 0.5, 18, -4},
           {kind::box, 14, -x, 18, d - 2},
           {kind::box, 3, d - 3, 16, d}}}},
        {'s',
         {17,
          {{kind::box, 4, -x, 15, -x + hairline},
           {kind::slant, 4, -16, 13, -5},
           {kind::box, 2, -hairline, 13, 0}}}},
        {'v', {20, {{kind::slant, 2, -x + 2, 10, -2}, {kind::slant, 18, -x + 2, 10, -2}}}},
        {'w',
         {30,
          {{kind::slant, 2, -x + 2, 9, -2},
           {kind::slant, 15, -x + 2, 9, -2},
           {kind::slant, 15, -x + 2, 21, -2},
           {kind::slant, 28, -x + 2, 21, -2}}}},
        {'y', {20, {{kind::slant, 2, -x + 2, 10, -1}, {kind::slant, 18, -x + 2, 8, d - 2}}}},
        {'k',
         {19,
          {{kind::box, 2, -a, 6, 0},
           {kind::slant, 16, -x + 1, 6, -8},
           {kind::slant, 9, -10, 17, -1}}}},
        {'T', {24, {{kind::box, 1, -29, 23, -26}, {kind::box, 10, -29, 14, 0}}}},
        {'I', {11, {{kind::box, 3.5, -29, 7.5, 0}}}},
        {'H',
         {28,
          {{kind::box, 3, -29, 7, 0},
           {kind::box, 21, -29, 25, 0},
           {kind::box, 7, -16, 21, -13.5}}}},
        {'A',
         {26,
          {{kind::slant, 3, -1, 13, -28},
           {kind::slant, 23, -1, 13, -28},
           {kind::box, 7, -11, 19, -8.5}}}},
        {'.', {9, {{kind::dot, 4.5, -2.5, 2.6, 0}}}},
        {',', {9, {{kind::dot, 4.5, -2.5, 2.6, 0}, {kind::slant, 5.5, -1, 3, 6}}}},
    };
    return letters;
}

// A letter drawn at a scale, shifted right by a fraction of a pixel: its
// ink, one index a pixel, rows from the ascender's top to the descender's
// bottom.
struct drawn_letter {
    std::int32_t width;  // its pixels, not its advance
    std::int32_t above;  // rows above the baseline
    std::int32_t height;
    std::vector<std::uint8_t> ink;
};

drawn_letter draw_letter(const letter_shape& shape, double scale, double shift) {
    drawn_letter drawn;
    drawn.width = static_cast<std::int32_t>(std::ceil(shape.advance * scale + shift));
    drawn.above = static_cast<std::int32_t>(std::ceil((ascender + 1) * scale));
    drawn.height = drawn.above + static_cast<std::int32_t>(std::ceil((descender + 1) * scale));
    drawn.ink.assign(static_cast<std::size_t>(drawn.width * drawn.height), 0);
    for (std::int32_t row = 0; row < drawn.height; ++row) {
        for (std::int32_t column = 0; column < drawn.width; ++column) {
            int covered = 0;
            for (int down = 0; down < samples; ++down) {
                for (int across = 0; across < samples; ++across) {
                    const double x = (column - shift + (across + 0.5) / samples) / scale;
                    const double y = (row - drawn.above + (down + 0.5) / samples) / scale;
                    covered += std::any_of(shape.strokes.begin(), shape.strokes.end(),
                                           [x, y](const stroke& part) { return inked(part, x, y); })
                                   ? 1
                                   : 0;
                }
            }
            drawn.ink[static_cast<std::size_t>(row * drawn.width + column)] =
                static_cast<std::uint8_t>(covered);
        }
    }
    return drawn;
}

// The letters drawn once at each scale the page uses, each at four
// positions a quarter of a pixel apart: the pen moves by fractions of a
// pixel, so a stem's edges fall inside pixels, as a renderer's do.
class typeface {
public:
    static constexpr int phases = 4;

    explicit typeface(double scale) : scale_(scale) {
        for (const auto& [name, shape] : alphabet()) {
            std::vector<drawn_letter>& drawn = drawn_[name];
            for (int phase = 0; phase < phases; ++phase) {
                drawn.push_back(draw_letter(shape, scale, static_cast<double>(phase) / phases));
            }
        }
    }
    // The letter drawn for a pen at `x`, and the pixel its drawing starts at.
    const drawn_letter& at(char name, double x, std::int32_t* left) const {
        const double whole = std::floor(x);
        *left = static_cast<std::int32_t>(whole);
        return drawn_.at(name)[static_cast<std::size_t>((x - whole) * phases)];
    }
    double advance(char name) const { return alphabet().at(name).advance * scale_; }
    double word_gap() const { return bench::word_gap * scale_; }

private:
    double scale_;
    std::map<char, std::vector<drawn_letter>> drawn_;
};

// Deterministic choices: the same page on every run and every machine.
class chooser {
public:
    int between(int low, int high) {
        return low + static_cast<int>(engine_() % static_cast<std::uint32_t>(high - low + 1));
    }
    // Letters about as often as English uses them.
    char lower_case() {
        static const std::string by_frequency =
            "eeeeeeeeeeeettttttttttaaaaaaaaooooooooiiiiiiinnnnnnnsssssshhhhhhrrrrrrdddd"
            "llllcccuuummwwffggyyppbvk";
        return by_frequency[static_cast<std::size_t>(
            between(0, static_cast<int>(by_frequency.size()) - 1))];
    }
    char capital() { return "TIHA"[between(0, 3)]; }

private:
    std::mt19937 engine_{20240601};
};

class page_writer {
public:
    page_writer(palette_image& page, std::int32_t margin) : page_(page), margin_(margin) {}

    std::int32_t left() const { return margin_; }
    std::int32_t right() const { return page_.width - margin_; }

    // The letter's ink over the page (where letters touch, the darker wins),
    // clipped to the page.
    void put(const drawn_letter& letter, std::int32_t x, std::int32_t baseline) {
        for (std::int32_t row = 0; row < letter.height; ++row) {
            const std::int32_t y = baseline - letter.above + row;
            if (y < 0 || y >= page_.height) {
                continue;
            }
            for (std::int32_t column = 0; column < letter.width && x + column < page_.width;
                 ++column) {
                std::uint8_t& pixel = page_.indices[static_cast<std::size_t>(y) *
                                                        static_cast<std::size_t>(page_.width) +
                                                    static_cast<std::size_t>(x + column)];
                pixel = std::max(pixel,
                                 letter.ink[static_cast<std::size_t>(row * letter.width + column)]);
            }
        }
    }

    // The pen's advance over a word's letters.
    static double width_of(const std::string& word, const typeface& face) {
        double width = 0;
        for (const char name : word) {
            width += face.advance(name);
        }
        return width;
    }

    void put_word(const std::string& word, const typeface& face, double x, std::int32_t baseline) {
        for (const char name : word) {
            std::int32_t left = 0;
            const drawn_letter& letter = face.at(name, x, &left);
            put(letter, left, baseline);
            x += face.advance(name);
        }
    }

private:
    palette_image& page_;
    std::int32_t margin_;
};

// The words of running text: sentences of 5 to 20 words, a capital first,
// a comma now and then, a full stop last.
class prose {
public:
    explicit prose(chooser& choose) : choose_(choose) {}

    std::string next_word() {
        std::string word;
        const int letters = std::max(1, choose_.between(1, 6) + choose_.between(0, 5));
        if (words_left_ == 0) {
            words_left_ = choose_.between(5, 20);
            word.push_back(choose_.capital());
        }
        while (static_cast<int>(word.size()) < letters) {
            word.push_back(choose_.lower_case());
        }
        --words_left_;
        if (words_left_ == 0) {
            word.push_back('.');
        } else if (choose_.between(0, 9) == 0) {
            word.push_back(',');
        }
        return word;
    }

private:
    chooser& choose_;
    int words_left_ = 0;
};

}  // namespace

palette_image draw_text_page(std::int32_t width, std::int32_t height) {
    palette_image page{width, height,
                       std::vector<std::uint8_t>(
                           static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0),
                       std::vector<std::uint8_t>(4 * ink_levels, 0), ink_levels};
    for (int level = 0; level < ink_levels; ++level) {
        const auto grey = static_cast<std::uint8_t>(255 - (255 * level + 8) / 16);
        std::fill_n(page.palette.begin() + 4 * level, 3, grey);
    }
    const std::int32_t margin = width / 10;
    page_writer writer(page, margin);
    chooser choose;
    prose text(choose);
    const typeface body(1.04);
    const typeface heading(2.1);

    // A heading of a few words, then paragraphs to the bottom margin.
    std::int32_t baseline = margin + 2 * static_cast<std::int32_t>(ascender);
    double x = writer.left();
    for (int words = choose.between(2, 4); words > 0; --words) {
        std::string word = text.next_word();
        word.erase(
            std::remove_if(word.begin(), word.end(), [](char c) { return c == '.' || c == ','; }),
            word.end());
        if (x + page_writer::width_of(word, heading) > writer.right()) {
            break;
        }
        writer.put_word(word, heading, x, baseline);
        x += page_writer::width_of(word, heading) + heading.word_gap();
    }
    baseline += 2 * line_pitch;
    const std::int32_t last_baseline = height - margin;
    while (baseline <= last_baseline) {
        // A paragraph: its first line indented, its last line short.
        const int lines = choose.between(3, 10);
        for (int line = 0; line < lines && baseline <= last_baseline; ++line) {
            x = writer.left() + (line == 0 ? 3 * body.word_gap() : 0);
            const std::int32_t line_end = line == lines - 1
                                              ? writer.left() + (writer.right() - writer.left()) *
                                                                    choose.between(20, 85) / 100
                                              : writer.right();
            while (true) {
                const std::string word = text.next_word();
                const double word_width = page_writer::width_of(word, body);
                if (x + word_width > line_end) {
                    break;
                }
                writer.put_word(word, body, x, baseline);
                x += word_width + body.word_gap();
            }
            baseline += line_pitch;
        }
        baseline += line_pitch / 2;
    }
    return page;
}

}  // namespace bench
