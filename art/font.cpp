// font.cpp - glyph centrelines and text layout of font.h.
#include "art/font.h"

#include <cmath>
#include <map>
#include <vector>

namespace art {

namespace {

// Draws text as pen strokes from a table of glyph centrelines. Glyphs live in a unit box, with x
// from 0 to the glyph width and y from 0 at the top to 1 at the bottom; Path and GlyphBuilder
// assemble them once, on first use. Layout scales the centrelines and advances a pen position,
// producing one Strokes shape whose ink starts near the origin. Callers get it as it is, centred
// on a point, or stretched to a given width. The fitting measures text separately, so widthTerms
// and layoutText must follow the same advance rules.
constexpr double kPi = 3.14159265358979323846;
constexpr double kSpace = 0.38;  // advance of a space, in cap heights (before xscale)

struct Glyph {
    double width = 0;  // centreline box width, in cap heights
    std::vector<std::vector<Point>> strokes;
};

// Builds one polyline from straight moves and elliptical arcs.
class Path {
public:
    Path& to(double x, double y) {
        pts_.push_back({x, y});
        return *this;
    }
    // Arc of the ellipse (cx, cy, rx, ry) from angle a0 to a1 in degrees, either direction.
    // Angles turn clockwise on screen: 0 is right, 90 down, 180 left, 270 up.
    Path& arc(double cx, double cy, double rx, double ry, double a0, double a1) {
        // One step per 6 degrees at most and never fewer than 4: a full circle gets 60, a half
        // circle 30. Both end points are included, and a point already on the path is joined to
        // the arc's start by a straight line.
        const int steps = std::max(4, static_cast<int>(std::ceil(std::fabs(a1 - a0) / 6)));
        for (int i = 0; i <= steps; ++i) {
            const double a = (a0 + (a1 - a0) * i / steps) * kPi / 180;
            pts_.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
        }
        return *this;
    }
    // Quadratic curve from the last point through control (cx, cy) to (x, y).
    Path& curve(double cx, double cy, double x, double y) {
        // Needs an earlier point to start from. The loop begins at 1 because that point is already
        // in the path.
        const Point a = pts_.back();
        for (int i = 1; i <= 12; ++i) {
            const double t = i / 12.0, u = 1 - t;
            pts_.push_back({u * u * a.x + 2 * u * t * cx + t * t * x, u * u * a.y + 2 * u * t * cy + t * t * y});
        }
        return *this;
    }
    std::vector<Point> take() { return std::move(pts_); }

private:
    std::vector<Point> pts_;
};

struct GlyphBuilder {
    Glyph g;
    explicit GlyphBuilder(double width) { g.width = width; }
    // Chained calls such as Path().to(...) return an lvalue reference, so they land in this
    // overload even though the Path is a temporary. It empties the path, which lives until the end
    // of the full expression.
    GlyphBuilder& add(Path& p) {
        g.strokes.push_back(p.take());
        return *this;
    }
    // A named rvalue reference is an lvalue, so this call goes to the overload above and not back
    // to itself.
    GlyphBuilder& add(Path&& p) { return add(p); }
    GlyphBuilder& line(double x0, double y0, double x1, double y1) { return add(Path().to(x0, y0).to(x1, y1)); }
};

// Turns a glyph half a turn about its box centre: 6 into 9.
Glyph rotated(const Glyph& src) {
    Glyph g = src;
    // Maps (x, y) to (width - x, 1 - y), so the bowl of the 6 centred at y = 0.68 ends up at 0.32.
    for (auto& s : g.strokes)
        for (Point& p : s) p = {g.width - p.x, 1 - p.y};
    return g;
}

std::map<char, Glyph> buildGlyphs() {
    std::map<char, Glyph> m;
    const double W = 0.54;  // figure width

    // Figures: narrow ovals and open bowls, so that two-figure numbers read at a glance.
    m['0'] = GlyphBuilder(W)
                 .add(Path().arc(W / 2, 0.3, W / 2, 0.3, 180, 360).to(W, 0.7).arc(W / 2, 0.7, W / 2, 0.3, 0, 180).to(0, 0.3))
                 .g;
    m['1'] = GlyphBuilder(0.3).add(Path().to(0, 0.18).to(0.3, 0).to(0.3, 1)).g;
    // The end angle of 380 is 20 degrees past a full turn: it makes the sweep run from the left
    // over the top to the right. Writing 20 instead would take the arc the other way, through the
    // bottom.
    m['2'] = GlyphBuilder(W)
                 .add(Path().arc(W / 2, 0.27, W / 2, 0.27, 195, 380).curve(0.5 * W, 0.66, 0, 1).to(W, 1))
                 .g;
    m['3'] = GlyphBuilder(W)
                 .add(Path().arc(W / 2, 0.24, 0.46 * W, 0.24, 205, 450))
                 .add(Path().to(0.3 * W, 0.48).to(W / 2, 0.48).arc(W / 2, 0.74, W / 2, 0.26, 270, 520))
                 .g;
    m['4'] = GlyphBuilder(W).add(Path().to(0.76 * W, 1).to(0.76 * W, 0).to(0, 0.68).to(W, 0.68)).g;
    m['5'] = GlyphBuilder(W)
                 .add(Path().to(0.92 * W, 0).to(0.12 * W, 0).to(0.07 * W, 0.45).arc(W / 2, 0.67, W / 2, 0.33, 218, 520))
                 .g;
    // The second stroke is the stem: its ellipse starts at 180 degrees, at (0, 0.68), exactly the
    // leftmost point of the bowl.
    m['6'] = GlyphBuilder(W)
                 .add(Path().arc(W / 2, 0.68, W / 2, 0.32, 0, 360))
                 .add(Path().arc(0.95 * W, 0.68, 0.95 * W, 0.68, 180, 256))
                 .g;
    // Must come after the 6 is stored; before that, m['6'] would create an empty glyph and the 9
    // would have no strokes.
    m['9'] = rotated(m['6']);
    m['7'] = GlyphBuilder(W).add(Path().to(0, 0).to(W, 0).curve(0.5 * W, 0.42, 0.3 * W, 1)).g;
    m['8'] = GlyphBuilder(W)
                 .add(Path().arc(W / 2, 0.245, 0.44 * W, 0.245, 0, 360))
                 .add(Path().arc(W / 2, 0.74, W / 2, 0.26, 0, 360))
                 .g;

    // Capitals.
    m['A'] = GlyphBuilder(0.64).add(Path().to(0, 1).to(0.32, 0).to(0.64, 1)).line(0.1, 0.68, 0.54, 0.68).g;
    m['B'] = GlyphBuilder(0.565)
                 .add(Path().to(0, 0).to(0, 1))
                 .add(Path().to(0, 0).to(0.3, 0).arc(0.3, 0.235, 0.235, 0.235, 270, 450).to(0, 0.47))
                 .add(Path().to(0.3, 0.47).arc(0.3, 0.735, 0.265, 0.265, 270, 450).to(0, 1))
                 .g;
    m['C'] = GlyphBuilder(0.6).add(Path().arc(0.3, 0.3, 0.3, 0.3, 330, 180).to(0, 0.7).arc(0.3, 0.7, 0.3, 0.3, 180, 30)).g;
    m['D'] = GlyphBuilder(0.6)
                 .add(Path().to(0, 0).to(0.25, 0).arc(0.25, 0.35, 0.35, 0.35, 270, 360).to(0.6, 0.65)
                          .arc(0.25, 0.65, 0.35, 0.35, 0, 90).to(0, 1).to(0, 0))
                 .g;
    m['E'] = GlyphBuilder(0.5).add(Path().to(0.5, 0).to(0, 0).to(0, 1).to(0.5, 1)).line(0, 0.48, 0.42, 0.48).g;
    m['F'] = GlyphBuilder(0.5).add(Path().to(0.5, 0).to(0, 0).to(0, 1)).line(0, 0.48, 0.42, 0.48).g;
    m['G'] = GlyphBuilder(0.62)
                 .add(Path().arc(0.31, 0.31, 0.31, 0.31, 330, 180).to(0, 0.69).arc(0.31, 0.69, 0.31, 0.31, 180, 0)
                          .to(0.62, 0.53).to(0.36, 0.53))
                 .g;
    m['H'] = GlyphBuilder(0.58).line(0, 0, 0, 1).line(0.58, 0, 0.58, 1).line(0, 0.48, 0.58, 0.48).g;
    // A width of 0 is valid: the ink is then just the pen's own thickness, and xscale has no
    // effect on it.
    m['I'] = GlyphBuilder(0).line(0, 0, 0, 1).g;
    m['J'] = GlyphBuilder(0.48).add(Path().to(0.48, 0).to(0.48, 0.75).arc(0.24, 0.75, 0.24, 0.25, 0, 165)).g;
    m['K'] = GlyphBuilder(0.58).line(0, 0, 0, 1).line(0.56, 0, 0, 0.62).line(0.2, 0.44, 0.58, 1).g;
    m['L'] = GlyphBuilder(0.48).add(Path().to(0, 0).to(0, 1).to(0.48, 1)).g;
    m['M'] = GlyphBuilder(0.74).add(Path().to(0, 1).to(0, 0).to(0.37, 0.72).to(0.74, 0).to(0.74, 1)).g;
    m['N'] = GlyphBuilder(0.6).add(Path().to(0, 1).to(0, 0).to(0.6, 1).to(0.6, 0)).g;
    m['O'] = GlyphBuilder(0.7).add(Path().arc(0.35, 0.5, 0.35, 0.5, 0, 360)).g;
    m['P'] = GlyphBuilder(0.55)
                 .add(Path().to(0, 1).to(0, 0).to(0.29, 0).arc(0.29, 0.26, 0.26, 0.26, 270, 450).to(0, 0.52))
                 .g;
    m['Q'] = GlyphBuilder(0.72).add(Path().arc(0.35, 0.5, 0.35, 0.5, 0, 360)).line(0.44, 0.72, 0.72, 1.0).g;
    m['R'] = GlyphBuilder(0.58)
                 .add(Path().to(0, 1).to(0, 0).to(0.29, 0).arc(0.29, 0.26, 0.26, 0.26, 270, 450).to(0, 0.52))
                 .line(0.27, 0.52, 0.58, 1)
                 .g;
    // The upper arc runs backwards, from 335 down to 120 degrees, and the lower one forwards. The
    // straight join between their ends forms the diagonal spine.
    m['S'] = GlyphBuilder(0.56)
                 .add(Path().arc(0.28, 0.25, 0.27, 0.25, 335, 120).arc(0.28, 0.74, 0.28, 0.26, 300, 510))
                 .g;
    m['T'] = GlyphBuilder(0.56).line(0, 0, 0.56, 0).line(0.28, 0, 0.28, 1).g;
    m['U'] = GlyphBuilder(0.58).add(Path().to(0, 0).to(0, 0.7).arc(0.29, 0.7, 0.29, 0.3, 180, 0).to(0.58, 0)).g;
    m['V'] = GlyphBuilder(0.62).add(Path().to(0, 0).to(0.31, 1).to(0.62, 0)).g;
    m['W'] = GlyphBuilder(0.9).add(Path().to(0, 0).to(0.22, 1).to(0.45, 0.2).to(0.68, 1).to(0.9, 0)).g;
    m['X'] = GlyphBuilder(0.6).line(0, 0, 0.6, 1).line(0.6, 0, 0, 1).g;
    m['Y'] = GlyphBuilder(0.6).add(Path().to(0, 0).to(0.3, 0.5).to(0.6, 0)).line(0.3, 0.5, 0.3, 1).g;
    m['Z'] = GlyphBuilder(0.56).add(Path().to(0, 0).to(0.56, 0).to(0, 1).to(0.56, 1)).g;
    return m;
}

const std::map<char, Glyph>& glyphs() {
    // Built on the first call and constant afterwards, so references to its glyphs stay valid for
    // the rest of the program.
    static const std::map<char, Glyph> table = buildGlyphs();
    return table;
}

// Ink width of the text: unit widths scale with xscale, pens and tracking do not.
// Returns {part that scales with xscale, fixed part}.
std::pair<double, double> widthTerms(const std::string& text, const TextStyle& st) {
    // The pen adds half its width above and below the centreline, so the unit box is the height
    // less one stroke. At height 20 and stroke 2, two 1s with tracking 1 give 2 * 0.3 * 18 = 10.8
    // scaled and 2 + 2 + 1 = 5 fixed.
    const double unit = st.height - st.stroke;
    double scaled = 0, fixed = 0;
    int inked = 0;
    for (char c : text) {
        if (c == ' ') {
            scaled += kSpace * unit;
            fixed += st.tracking;
            continue;
        }
        auto it = glyphs().find(c);
        // A character without a glyph, lower case included, takes no width and no tracking, just
        // as in layoutText.
        if (it == glyphs().end()) continue;
        scaled += it->second.width * unit;
        // Tracking goes before each inked glyph but the first, so n glyphs add it n - 1 times;
        // spaces add their own above.
        fixed += st.stroke + (inked++ ? st.tracking : 0);
    }
    return {scaled, fixed};
}

}  // namespace

Strokes layoutText(const std::string& text, const TextStyle& st) {
    Strokes out(st.stroke / 2);
    const double unit = st.height - st.stroke;
    const double hw = st.stroke / 2;
    double pen = 0;
    bool first = true;
    for (char c : text) {
        if (c == ' ') {
            // A space leaves `first` alone, so a glyph after leading spaces still counts as the
            // first and adds no tracking.
            pen += kSpace * unit * st.xscale + st.tracking;
            continue;
        }
        auto it = glyphs().find(c);
        if (it == glyphs().end()) continue;
        if (!first) pen += st.tracking;
        first = false;
        const Glyph& g = it->second;
        for (const auto& s : g.strokes) {
            std::vector<Point> pts;
            // Shifting by half the stroke keeps the ink inside the box: at height 20 and stroke 2,
            // y = 0 maps to 1 and y = 1 to 19, which the pen widens to 0 and 20. Only x takes
            // xscale, so the strokes keep their thickness.
            for (const Point& p : s) pts.push_back({pen + hw + p.x * unit * st.xscale, hw + p.y * unit});
            out.polyline(pts);
        }
        // One whole stroke is added because the ink reaches half a stroke beyond the centreline on
        // either side.
        pen += g.width * unit * st.xscale + st.stroke;
    }
    return out;
}

Strokes textCentredAt(const std::string& text, const TextStyle& style, Point centre) {
    Strokes s = layoutText(text, style);
    const Box b = s.bounds();
    // Centres the inked bounds, not the advance width, so leading or trailing spaces do not shift
    // the text.
    s.translate(centre.x - (b.x0 + b.x1) / 2, centre.y - (b.y0 + b.y1) / 2);
    return s;
}

Strokes textFitted(const std::string& text, TextStyle style, double x0, double x1, double top) {
    const auto [scaled, fixed] = widthTerms(text, style);
    style.xscale = scaled > 0 ? (x1 - x0 - fixed) / scaled : 1;
    Strokes s = layoutText(text, style);
    s.translate(x0, top);
    return s;
}

}  // namespace art
