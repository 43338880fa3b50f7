// panel_layers.cpp - the live panel's layers: each placed gauge's frame scaled to its rectangle,
// the window's background, and the message that carries those a page lacks.
//
// The message (GET /layers), all of it little-endian:
//     uint32   the header's length in bytes
//     header   JSON, UTF-8:
//              {"since": "RUN.WINDOW.STAMP",     what to send as since= next time
//               "revision": R, "window": N, "width": W, "height": H,
//               "values": "152=45000&331=1",     the variables the window's gauges read, as drawn
//               "background": {"stamp": S[, "offset": O]},
//               "layers": [{"key": "gauge00", "stamp": S, "x": X, "y": Y, "width": W, "height": H,
//                           "part": [X, Y, W, H][, "offset": O]}, ...]}   in drawing order
//     pixels   each layer carried (those with an offset), at its offset from here: rows top to
//              bottom, R G B A, A 0 where the compositor leaves the pixel below (black), else 255
// A layer without an offset is the one the page got with that stamp. X, Y, W, H are its
// rectangle in the window's pixels, as this request's moves place it; its part is what it holds
// of that rectangle, in the rectangle's pixels: all of it, save for a rectangle far larger than
// the window, which holds only what lies in the window there.
#include "view/panel_view.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>

#include <boost/json.hpp>

#include "files/text.h"
#include "panelcfg/panel_compositor.h"
#include "panelcfg/panel_drawing.h"
#include "pictures/scaling.h"
#include "view/module_view.h"
#include "worker/trace_lines.h"

namespace panel::view {

using files::Lower;
using pictures::RgbImage;
using panelcfg::GaugeLayout;

namespace {

// A layer holds all of its rectangle up to this many times the window's pixels.
constexpr int64_t WholeLayerWindows = 4;

std::string Rgba(const RgbImage& image) {
    std::string rgba(static_cast<size_t>(image.width) * image.height * 4, '\0');
    const uint8_t* from = image.pixels.data();
    char* to = rgba.data();
    for (size_t i = 0, n = static_cast<size_t>(image.width) * image.height; i < n; ++i, from += 3, to += 4) {
        if (from[0] == 0 && from[1] == 0 && from[2] == 0) continue;
        to[0] = static_cast<char>(from[0]), to[1] = static_cast<char>(from[1]), to[2] = static_cast<char>(from[2]);
        to[3] = static_cast<char>(255);
    }
    return rgba;
}

// The part of a rectangle at `rect` that its layer holds (see above).
panelcfg::GaugeRect PartKept(const panelcfg::GaugeRect& rect, int windowWidth, int windowHeight) {
    const int64_t most = WholeLayerWindows * std::max<int64_t>(int64_t{windowWidth} * windowHeight, 256 * 256);
    if (int64_t{rect.width} * rect.height <= most) return {0, 0, rect.width, rect.height};
    const int left = std::clamp(-rect.x, 0, rect.width), top = std::clamp(-rect.y, 0, rect.height);
    const int right = std::clamp(windowWidth - rect.x, left, rect.width);
    const int bottom = std::clamp(windowHeight - rect.y, top, rect.height);
    return {left, top, right - left, bottom - top};
}

// "EPOCH.STAMP" of this run and window: the stamp; 0 for anything else.
uint64_t SinceStamp(const std::string& since, const std::string& epoch) {
    if (since.size() <= epoch.size() + 1 || since.compare(0, epoch.size(), epoch) != 0 || since[epoch.size()] != '.')
        return 0;
    uint64_t stamp = 0;
    for (size_t i = epoch.size() + 1; i < since.size(); ++i) {
        if (since[i] < '0' || since[i] > '9' || stamp > UINT64_MAX / 10 - 1) return 0;
        stamp = stamp * 10 + static_cast<uint64_t>(since[i] - '0');
    }
    return stamp;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Each gauge's layer made anew where its frame, box, size or part changed; the frames scaled on
// their modules' threads, all at once, the lock let go (a module another request runs meanwhile
// has its frames scaled here, its thread being that request's).
std::vector<std::shared_ptr<const PanelView::Layer>> PanelView::makeLayers(std::unique_lock<std::mutex>& lock,
                                                                            const Drawn& drawn) {
    const Laid& laid = *drawn.laid;
    const panelcfg::WindowLayout& layout = laid.layout;
    struct Job {
        size_t gauge;
        std::shared_ptr<Layer> layer;
        std::shared_ptr<const RgbImage> frame;  // none for a box
    };
    std::vector<std::shared_ptr<const Layer>> chosen(layout.gauges.size());
    std::vector<Job> jobs;
    for (size_t i = 0; i < layout.gauges.size(); ++i) {
        const GaugeLayout& gauge = layout.gauges[i];
        auto wanted = std::make_shared<Layer>();
        if (drawn.frames[i]) wanted->source = drawn.stamps[i];
        else wanted->label = gauge.label;
        wanted->width = gauge.rect.width;
        wanted->height = gauge.rect.height;
        wanted->part = PartKept(gauge.rect, layout.bitmapWidth, layout.bitmapHeight);
        const auto held = layers_.find(std::to_string(laid.window.number) + " " + Lower(gauge.line.key));
        if (held != layers_.end()) {
            const Layer& h = *held->second;
            if (h.source == wanted->source && h.label == wanted->label && h.width == wanted->width &&
                h.height == wanted->height && h.part.x == wanted->part.x && h.part.y == wanted->part.y &&
                h.part.width == wanted->part.width && h.part.height == wanted->part.height) {
                chosen[i] = held->second;
                continue;
            }
        }
        jobs.push_back({i, std::move(wanted), drawn.frames[i]});
    }
    if (jobs.empty()) return chosen;
    const auto make = [](Job& job) {
        Layer& layer = *job.layer;
        RgbImage part(layer.part.width, layer.part.height);
        if (job.frame) pictures::DrawScaled(part, *job.frame, -layer.part.x, -layer.part.y, layer.width, layer.height);
        else panelcfg::DrawGaugeBox(part, {-layer.part.x, -layer.part.y, layer.width, layer.height}, layer.label);
        layer.rgba = Rgba(part);
    };
    // One job list per module free to be claimed; boxes, and the frames of modules claimed by
    // another request, here.
    std::vector<std::shared_ptr<PlacedModule>> claimed;
    std::vector<std::vector<Job*>> lists;
    std::vector<Job*> here;
    for (Job& job : jobs) {
        const std::shared_ptr<PlacedModule>& placed = drawn.modules[job.gauge];
        if (!job.frame || placed->claimed) {
            here.push_back(&job);
            continue;
        }
        const size_t at = std::find(claimed.begin(), claimed.end(), placed) - claimed.begin();
        if (at == claimed.size()) {
            claimed.push_back(placed);
            lists.emplace_back();
        }
        lists[at].push_back(&job);
    }
    runClaimed(
        lock, claimed,
        [&](size_t i) {
            for (Job* job : lists[i]) make(*job);
        },
        [&] {
            for (Job* job : here) make(*job);
        });
    for (Job& job : jobs) chosen[job.gauge] = std::move(job.layer);
    return chosen;
}

PanelLayers PanelView::layers(const PanelRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    if (request.settings.scale != 1)
        throw BadRequest("layers are drawn at scale 1; the page enlarges them itself");
    PanelLayers answer;
    std::unique_lock lock(mutex_);
    Drawn drawn;
    std::vector<std::shared_ptr<const Layer>> chosen;
    for (;;) {
        const auto drawStart = std::chrono::steady_clock::now();
        drawn = drawGauges(lock, request);
        answer.drawMilliseconds = Since(drawStart);
        if (!drawn.laid->layout.bitmap) {
            std::string why = "the window's bitmap cannot be read";
            for (const panelcfg::PanelFinding& finding : drawn.laid->layout.findings)
                if (finding.error) why = panelcfg::FormatFinding(options_.cfgPath, finding);
            throw GaugeFault(why + "; nothing to draw");
        }
        chosen = makeLayers(lock, drawn);
        if (revision_ == drawn.revision) break;  // else the files changed meanwhile: drawn again from them
    }
    const std::shared_ptr<Laid>& laid = drawn.laid;
    // Kept, each under a stamp of its own: what the page holds as of this answer's `since` is
    // what is kept then, so a layer kept meanwhile by another request is kept again as this one.
    for (size_t i = 0; i < chosen.size(); ++i) {
        std::shared_ptr<const Layer>& kept =
            layers_[std::to_string(laid->window.number) + " " + Lower(laid->layout.gauges[i].line.key)];
        if (kept == chosen[i]) continue;
        auto layer = chosen[i]->stamp == 0 ? std::const_pointer_cast<Layer>(chosen[i]) : std::make_shared<Layer>(*chosen[i]);
        layer->stamp = ++stamps_;
        kept = chosen[i] = std::move(layer);
    }
    std::shared_ptr<const Layer>& heldBackground = backgrounds_[laid->window.number];
    if (!laid->background || laid->background != heldBackground) {
        auto background = std::make_shared<Layer>();
        const std::optional<RgbImage> image = panelcfg::WindowBackground(laid->layout, options_.outside);
        background->width = image->width;
        background->height = image->height;
        background->part = {0, 0, image->width, image->height};
        background->rgba = Rgba(*image);
        if (heldBackground && heldBackground->width == background->width &&
            heldBackground->height == background->height && heldBackground->rgba == background->rgba) {
            laid->background = heldBackground;
        } else {
            background->stamp = ++stamps_;
            heldBackground = laid->background = std::move(background);
        }
    }
    const std::shared_ptr<const Layer> backgroundLayer = laid->background;
    const std::string epoch = epoch_ + "." + std::to_string(laid->window.number);
    const uint64_t since = SinceStamp(request.since, epoch);

    std::vector<const std::string*> pixels;
    size_t offset = 0;
    const auto carried = [&](const Layer& layer, boost::json::object& entry) {
        entry["stamp"] = layer.stamp;
        if (layer.stamp <= since) return;
        entry["offset"] = offset;
        offset += layer.rgba.size();
        pixels.push_back(&layer.rgba);
        ++answer.sent;
    };
    boost::json::object header;
    header["since"] = epoch + "." + std::to_string(stamps_);
    header["revision"] = revision_;
    header["window"] = laid->window.number;
    header["width"] = backgroundLayer->width;
    header["height"] = backgroundLayer->height;
    std::set<uint32_t> read;
    for (const std::shared_ptr<PlacedModule>& placed : drawn.modules)
        if (placed) read.insert(placed->outline.variables.begin(), placed->outline.variables.end());
    std::string values;
    for (uint32_t id : read) {
        const auto value = drawn.settings.values.find(id);
        values += (values.empty() ? "" : "&") + std::to_string(id) + "=" +
                  worker::FormatValue(value == drawn.settings.values.end() ? 0.0 : value->second);
    }
    header["values"] = values;
    boost::json::object background;
    carried(*backgroundLayer, background);
    header["background"] = std::move(background);
    boost::json::array list;
    for (size_t i = 0; i < laid->layout.gauges.size(); ++i) {
        const GaugeLayout& gauge = laid->layout.gauges[i];
        const Layer& layer = *chosen[i];
        boost::json::object entry;
        entry["key"] = Lower(gauge.line.key);
        entry["x"] = gauge.rect.x;
        entry["y"] = gauge.rect.y;
        entry["width"] = layer.width;
        entry["height"] = layer.height;
        entry["part"] = {layer.part.x, layer.part.y, layer.part.width, layer.part.height};
        carried(layer, entry);
        list.push_back(std::move(entry));
    }
    header["layers"] = std::move(list);
    lock.unlock();  // the layers named are this answer's own, and stay as they are

    const std::string json = boost::json::serialize(header);
    answer.message.reserve(4 + json.size() + offset);
    for (int shift = 0; shift < 32; shift += 8) answer.message += static_cast<char>((json.size() >> shift) & 0xff);
    answer.message += json;
    for (const std::string* rgba : pixels) answer.message += *rgba;
    answer.milliseconds = Since(start);
    return answer;
}

}  // namespace panel::view
