// module_listing.cpp - what a loaded module holds, read through the panel.
#include "worker/module_listing.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/element_tree.h"
#include "core/module_bitmaps.h"
#include "framework/panel_services.h"
#include "worker/trace_lines.h"

namespace panel::worker {

using core::LoadedModule;

namespace {

// Writes a readable listing of a loaded module: first its header data and gauge records, then what
// becomes known by installing the first gauge. PrintModuleListing() installs through the
// GaugeLife, walks the element tree with PrintElement(), and reads the panel's trace for prepared
// variables and mouse areas before listing the bitmaps. An install fault is returned as text so
// the rest can still be printed, while a PanelError from a later step leaves the function. This
// factor turns radians into degrees.
constexpr double Degrees = 57.29577951308232;

std::string Pt(Point p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

// Gives an address relative to where the image is loaded, so the text does not change with the
// load address: 0x10012A0 in an image based at 0x1000000 prints as +0x12a0.
std::string Offset(const LoadedModule& module, const void* address) {
    char text[24];
    std::snprintf(text, sizeof text, "+0x%lx",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address) - module.image().base));
    return text;
}

std::string VersionOf(const std::vector<uint8_t>& resource) {
    if (resource.empty()) return "no version resource";
    const uint8_t* bytes = resource.data();
    const size_t size = resource.size();
    // VS_FIXEDFILEINFO starts with its signature on a 4-byte boundary; the file version follows.
    for (size_t at = 0; at + 52 <= size; at += 4) {
        // Copied with memcpy, since the resource is a plain byte vector. The loop's bound of 52
        // bytes is the size of the whole structure, so these 16 are within the data.
        uint32_t word[4];
        std::memcpy(word, bytes + at, sizeof word);
        if (word[0] != 0xFEEF04BD) continue;
        char text[64];
        // Each word packs two 16-bit numbers, the high half first: 0x00020005 and 0x0001000A give
        // 2.5.1.10.
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", word[2] >> 16, word[2] & 0xFFFF, word[3] >> 16,
                      word[3] & 0xFFFF);
        return text;
    }
    return "version resource without fixed file information";
}

void PrintElement(std::ostream& out, const LoadedModule& module, const core::PanelSystem& panel,
                  const core::TreeNode& node) {
    const ElementBase* e = node.element;
    // Children are set in by two more spaces per level: 4 at depth 0, 8 at depth 2.
    const std::string indent(4 + 2 * node.depth, ' ');
    out << indent << core::DescribeElement(e) << " " << Offset(module, e) << ": position " << Pt(e->position)
        << ", offset " << Pt(e->offset) << ", imageFlags " << e->imageFlags << "\n";
    // May be null when the panel holds nothing for this element, for example after an install that
    // stopped early, so each use below tests it.
    const core::ElementState* state = panel.stateOf(e);
    if (state && !state->images.empty())
        out << indent << "  bitmap" << (state->images.size() > 1 ? "s " : " ") << state->images.front().width << " x "
            << state->images.front().height
            << (state->images.size() > 1 ? ", " + std::to_string(state->images.size()) + " images" : "") << "\n";
    // Stays null for kinds other than needles and image sets, and then the source line is left
    // out.
    const HostVariable* source = nullptr;
    const void* callback = nullptr;
    if (e->kind == NeedleKind) {
        auto* needle = reinterpret_cast<const NeedleElement*>(e);
        source = &needle->source;
        callback = reinterpret_cast<const void*>(needle->callback);
        out << indent << "  axis " << Pt(needle->axis) << ", rate " << needle->rate << ", scale of "
            << needle->scaleCount << " entries\n";
        // The loop runs over the scale the panel has read, not over the module's scaleCount, so
        // the angles and the points are taken by the same index.
        if (state && state->scale)
            for (size_t i = 0; i < state->scale->values().size(); ++i) {
                const ScalePoint& p = needle->scale[i];
                // Clockwise from straight up, as a dial is read.
                double angle = std::fmod(state->scale->angles()[i] * Degrees + 90.0, 360.0);
                // fmod keeps the sign of its first operand, so a negative result is brought into
                // range here: -180 degrees plus 90 is -90, shown as 270, while 0 becomes 90,
                // pointing right.
                if (angle < 0) angle += 360.0;
                char line[96];
                std::snprintf(line, sizeof line, "    %2zu  (%d, %d)  %-8s  %6.1f deg\n", i, p.x, p.y,
                              FormatValue(p.value).c_str(), angle);
                out << indent << line;
            }
    } else if (e->kind == ImageSetKind) {
        auto* set = reinterpret_cast<const ImageSetElement*>(e);
        source = &set->source;
        callback = reinterpret_cast<const void*>(set->callback);
        out << indent << "  imageCount " << set->imageCount << ": bitmaps " << e->resourceId << " + 3k\n";
    }
    if (source)
        out << indent << "  source variable " << source->id << ", value routine "
            << (callback ? Offset(module, callback) : "none") << "\n";
    if (state)
        for (const FailureEntry& f : state->failures)
            out << indent << "  failure " << f.failureCode << " -> action " << f.action << " ("
                << core::FailureActionName(f.action) << ")\n";
}

}  // namespace

std::string PrintModuleListing(core::GaugeLife& life, std::ostream& out) {
    LoadedModule& module = life.module();
    core::PanelSystem& panel = life.panel();

    out << "module " << module.path() << "\n";
    out << "  version " << VersionOf(module.versionResource()) << "\n";
    out << "  moduleId " << module.linkage()->moduleId << ", " << module.gauges().size() << " gauge"
        << (module.gauges().size() == 1 ? "" : "s") << "\n";
    for (size_t g = 0; g < module.gauges().size(); ++g) {
        const GaugeRecord* gauge = module.gauges()[g];
        const bool nameInside = module.image().contains(gauge->name, 1);
        out << "gauge " << g << ": \"" << (nameInside ? gauge->name : "(name outside the module)")
            << "\", interface version " << gauge->version << ", defaultSize " << gauge->defaultSize << "\n";
    }
    // The first gauge, installed so the panel has read its bitmaps, tables and calls.
    std::string installFault;
    // The fault is kept, not thrown, because the tree, the trace and the bitmaps are still worth
    // listing after a failed install.
    try {
        life.install();
    } catch (const files::PanelError& error) {
        installFault = error.what();
    }
    out << "elements of gauge 0:\n";
    // The walk and the printing are outside the try: a PanelError raised here reaches the caller,
    // and no listing is returned.
    for (const core::TreeNode& node : core::WalkElementTree(life.root(), module.image()))
        PrintElement(out, module, panel, node);
    out << "module-level variables prepared by onInstall:";
    bool any = false;
    // Ids come out in call order and repeats are kept; any only decides whether the line ends
    // plainly or with "none".
    for (const core::ServiceCall& call : panel.trace())
        if (call.entry == PrepareVariable && module.image().holds(reinterpret_cast<const HostVariable*>(call.args[0]))) {
            out << " " << reinterpret_cast<const HostVariable*>(call.args[0])->id;
            any = true;
        }
    out << (any ? "\n" : " none\n");
    for (const core::ServiceCall& call : panel.trace())
        if (call.entry == InstallMouseAreas) {
            out << "mouse areas installed:";
            auto* area = reinterpret_cast<const MouseArea*>(call.args[0]);
            // The array carries no count, so reading stops at the MouseAreaEnd entry, at the first
            // entry not inside the image, or after 64. The end entry's kind is printed before the
            // break.
            for (int i = 0; i < 64 && module.image().holds(area + i); ++i) {
                out << " kind " << area[i].kind;
                if (area[i].kind == MouseAreaEnd) break;
                out << ",";
            }
            out << "\n";
        }
    out << "bitmaps:\n";
    for (const core::BitmapSummary& b : core::ListModuleBitmaps(module.bitmaps())) {
        out << "  " << b.id << ": ";
        // A bitmap with a problem gets that text in place of its size, and the listing goes on
        // with the next one.
        if (b.problem.empty()) out << b.width << " x " << b.height << ", " << b.bitsPerPixel << " bits per pixel\n";
        else out << b.problem << "\n";
    }
    // Empty when the install went through.
    return installFault;
}

}  // namespace panel::worker
