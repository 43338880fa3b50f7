// panel_compositor.cpp - gauge frames placed, boxes and their labels.
#include "panelcfg/panel_compositor.h"

#include <algorithm>
#include <vector>

#include "pictures/font.h"

namespace panel::panelcfg {

using pictures::RgbImage;

namespace {

constexpr int LabelMargin = 3;  // pixels between the outline and the text

void FillRect(RgbImage& image, int x0, int y0, int x1, int y1, pictures::Rgb colour) {
    for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x) image.set(x, y, colour);
}

// `label` cut into lines that fit `width` pixels: after the '!' and at spaces where it can,
// inside a word only where one word is wider than the box.
std::vector<std::string> Wrap(const std::string& label, int width) {
    const auto fits = [&](std::string text) {  // a space that ends a line takes no room
        if (!text.empty() && text.back() == ' ') text.pop_back();
        return pictures::TextWidth(text) <= width;
    };
    std::vector<std::string> words;  // each ends with its '!' or space
    std::string word;
    for (char c : label) {
        word += c;
        if (c == '!' || c == ' ') words.push_back(std::move(word)), word.clear();
    }
    if (!word.empty()) words.push_back(word);

    std::vector<std::string> lines;
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty() && !fits(line + w)) {
            lines.push_back(line);
            line.clear();
        }
        for (char c : w) {
            if (!line.empty() && !fits(line + c)) {
                lines.push_back(line);
                line.clear();
            }
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}


}  // namespace

void PlaceFrame(RgbImage& window, const RgbImage& frame, const GaugeRect& rect) {
    pictures::DrawScaled(window, frame, rect.x, rect.y, rect.width, rect.height);
}

void DrawGaugeBox(RgbImage& window, const GaugeRect& rect, const std::string& label) {
    const int x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    FillRect(window, rect.x, rect.y, x1, rect.y + 1, BoxColour);
    FillRect(window, rect.x, y1 - 1, x1, y1, BoxColour);
    FillRect(window, rect.x, rect.y, rect.x + 1, y1, BoxColour);
    FillRect(window, x1 - 1, rect.y, x1, y1, BoxColour);
    const int textWidth = rect.width - 2 * LabelMargin;
    if (textWidth <= 0) return;
    int top = rect.y + LabelMargin;
    for (const std::string& line : Wrap(label, textWidth)) {
        if (top + pictures::FontLineHeight > y1 - 1) break;
        pictures::PaintText(window, rect.x + LabelMargin, top, line, BoxColour, 1, x1 - 1, y1 - 1);
        top += pictures::FontLineHeight;
    }
}

}  // namespace panel::panelcfg
