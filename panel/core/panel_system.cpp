// panel_system.cpp - the PanelServiceTable's routines and the element services behind them.
#include "core/panel_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/element_tree.h"
#include "core/frame_composer.h"
#include "core/module_bitmaps.h"
#include "files/panel_error.h"
#include "framework/panel_services.h"

namespace panel::core {

using files::PanelError;

// The service routines are plain functions that receive only the module's arguments, so they find
// their panel through this pointer. The constructor sets it and the destructor clears it.
PanelSystem* PanelSystem::active_ = nullptr;

namespace {

// Trace arguments are 32-bit words, so a pointer is kept whole only where addresses are 32 bits
// wide.
template <typename T>
uint32_t Word(T value) {
    if constexpr (std::is_pointer_v<T>) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
    else return static_cast<uint32_t>(value);
}

// Records the call, does its work (any fault kept for the caller), and returns the scripted result.
template <typename Work>
uint32_t Serve(PanelService entry, std::vector<uint32_t> args, Work work) {
    // A PanelSystem must be live whenever the module can call a service, as the pointer is used
    // without a test.
    PanelSystem& panel = *PanelSystem::active();
    // The index is kept rather than a reference: the work may run a module callback that calls
    // further services, and their records could move the trace's entries as it grows.
    const uint32_t index = panel.record(entry, std::move(args));
    panel.enterService();
    try {
        work(panel);
    } catch (...) {
        // The caller is module code, which an exception must not unwind through. The fault waits
        // here, and the module gets its scripted result as if the work had succeeded.
        panel.keepFault(std::current_exception());
    }
    // Placed after the catch so that it pairs with enterService whether or not the work threw.
    panel.leaveService();
    // The result was fixed when the call was recorded, so nothing the work does alters it. The
    // observer sees the call once its work is done.
    const ServiceCall& call = panel.trace()[index];
    if (panel.onServiceCall) panel.onServiceCall(call);
    return call.result;
}

// An empty work body means that the call is only traced and answered; the root is recorded as a
// number and not followed.
uint32_t GAUGE_CALL QueryElementsService(ElementBase* root) {
    return Serve(QueryElements, {Word(root)}, [](PanelSystem&) {});
}
uint32_t GAUGE_CALL InstallElementsService(ElementBase* root, uint32_t installData) {
    return Serve(InstallElements, {Word(root), installData}, [=](PanelSystem& p) { p.installElements(root); });
}
uint32_t GAUGE_CALL InitializeElementsService(ElementBase* root) {
    return Serve(InitializeElements, {Word(root)}, [](PanelSystem&) {});
}
uint32_t GAUGE_CALL UpdateElementsService(ElementBase* root) {
    return Serve(UpdateElements, {Word(root)}, [=](PanelSystem& p) { p.updateElements(root); });
}
uint32_t GAUGE_CALL GenerateElementsService(ElementBase* root, uint32_t generateData) {
    return Serve(GenerateElements, {Word(root), generateData}, [](PanelSystem&) {});
}
uint32_t GAUGE_CALL DrawElementsService(ElementBase* root) {
    return Serve(DrawElements, {Word(root)}, [=](PanelSystem& p) { p.drawElements(root); });
}
uint32_t GAUGE_CALL ReleaseElementsService(ElementBase* root) {
    return Serve(ReleaseElements, {Word(root)}, [](PanelSystem&) {});
}
// The three mouse area services only note their pointers as words, so no range check is needed
// before them.
uint32_t GAUGE_CALL InstallMouseAreasService(MouseArea* areas, GaugeRecord* gauge, void* word) {
    return Serve(InstallMouseAreas, {Word(areas), Word(gauge), Word(word)}, [](PanelSystem&) {});
}
uint32_t GAUGE_CALL RegisterMouseAreasService(MouseArea* areas, GaugeRecord* gauge) {
    return Serve(RegisterMouseAreas, {Word(areas), Word(gauge)}, [](PanelSystem&) {});
}
uint32_t GAUGE_CALL UnregisterMouseAreasService(MouseArea* areas, GaugeRecord* gauge) {
    return Serve(UnregisterMouseAreas, {Word(areas), Word(gauge)}, [](PanelSystem&) {});
}
// Only the record's place is checked here. No value is written until RefreshVariable or an element
// update.
uint32_t GAUGE_CALL PrepareVariableService(HostVariable* variable) {
    return Serve(PrepareVariable, {Word(variable)}, [=](PanelSystem& p) {
        if (!p.moduleImage().holds(variable))
            throw PanelError("PrepareVariable was given a variable record outside the module");
    });
}
uint32_t GAUGE_CALL RefreshVariableService(HostVariable* variable) {
    return Serve(RefreshVariable, {Word(variable)}, [=](PanelSystem& p) { p.refreshVariable(variable); });
}

// _Exit runs no destructors or exit handlers, which matters with the module's frames still on the
// stack. It need not flush streams either, hence the explicit flush.
[[noreturn]] void PrintUnprovidedAndExit(uint32_t entry) {
    std::fprintf(stderr, "panel: the module called PanelServiceTable entry %u, which this panel does not provide\n",
                 static_cast<unsigned>(entry));
    std::fflush(stderr);
    std::_Exit(70);
}

void (*unprovidedHandler)(uint32_t) = PrintUnprovidedAndExit;

// An entry no module of this interface calls. It cannot return (a __stdcall routine pops
// arguments whose number it does not know), so it hands the entry to the handler, which ends
// the process; the process is ended here should the handler return.
template <uint32_t Entry>
uint32_t GAUGE_CALL UnprovidedService() {
    unprovidedHandler(Entry);
    PrintUnprovidedAndExit(Entry);
}

// The call itself does not say which slot it came through, so each slot gets its own
// instantiation: table[3] holds UnprovidedService<3>. The table must have room for the whole
// sequence.
template <uint32_t... Entries>
void FillUnprovided(void** table, std::integer_sequence<uint32_t, Entries...>) {
    ((table[Entries] = reinterpret_cast<void*>(&UnprovidedService<Entries>)), ...);
}

// The routines differ in signature, so their addresses are held as void*. The compiler cannot
// check that a routine matches what the module expects of its slot.
struct ServiceEntry {
    PanelService entry;
    const char* name;
    void* routine;
};

// Both the constructor and PanelServiceName read this list. A routine without a row here stays
// unprovided and has no name in the trace.
const ServiceEntry ProvidedServices[] = {
    {QueryElements, "QueryElements", reinterpret_cast<void*>(&QueryElementsService)},
    {InstallElements, "InstallElements", reinterpret_cast<void*>(&InstallElementsService)},
    {InitializeElements, "InitializeElements", reinterpret_cast<void*>(&InitializeElementsService)},
    {UpdateElements, "UpdateElements", reinterpret_cast<void*>(&UpdateElementsService)},
    {GenerateElements, "GenerateElements", reinterpret_cast<void*>(&GenerateElementsService)},
    {DrawElements, "DrawElements", reinterpret_cast<void*>(&DrawElementsService)},
    {ReleaseElements, "ReleaseElements", reinterpret_cast<void*>(&ReleaseElementsService)},
    {InstallMouseAreas, "InstallMouseAreas", reinterpret_cast<void*>(&InstallMouseAreasService)},
    {RegisterMouseAreas, "RegisterMouseAreas", reinterpret_cast<void*>(&RegisterMouseAreasService)},
    {UnregisterMouseAreas, "UnregisterMouseAreas", reinterpret_cast<void*>(&UnregisterMouseAreasService)},
    {PrepareVariable, "PrepareVariable", reinterpret_cast<void*>(&PrepareVariableService)},
    {RefreshVariable, "RefreshVariable", reinterpret_cast<void*>(&RefreshVariableService)},
};

}  // namespace

// Null restores the default, so unprovidedHandler always has something to call.
void SetUnprovidedServiceHandler(void (*handler)(uint32_t entry)) {
    unprovidedHandler = handler ? handler : PrintUnprovidedAndExit;
}

// Returns null for an entry that is not provided, so callers must test before printing the name.
const char* PanelServiceName(uint32_t entry) {
    for (const ServiceEntry& s : ProvidedServices)
        if (s.entry == entry) return s.name;
    return nullptr;
}

// Every slot is filled with a stub first and the provided ones are then overwritten; the other
// order would erase them. The check for a live panel comes before any change, and a constructor
// that throws runs no destructor, so the earlier panel stays active.
PanelSystem::PanelSystem() {
    if (active_) throw PanelError("only one panel can be live at a time");
    FillUnprovided(table_, std::make_integer_sequence<uint32_t, PanelServiceCount>());
    for (const ServiceEntry& s : ProvidedServices) table_[s.entry] = s.routine;
    active_ = this;
}

PanelSystem::~PanelSystem() { active_ = nullptr; }

// An entry with no scripted result answers 1.
uint32_t PanelSystem::resultOf(uint32_t entry) const {
    auto it = results_.find(entry);
    return it == results_.end() ? 1 : it->second;
}

// The result and the depth are captured now, so a result scripted later affects only later calls.
// The returned index is the call's place in the trace.
uint32_t PanelSystem::record(uint32_t entry, std::vector<uint32_t> args) {
    trace_.push_back({entry, PanelServiceName(entry), std::move(args), resultOf(entry), depth_});
    return static_cast<uint32_t>(trace_.size() - 1);
}

// An entry appears as soon as installElements or updateElements reaches the element, so a non-null
// state does not prove that its bitmaps loaded.
const ElementState* PanelSystem::stateOf(const ElementBase* element) const {
    auto it = states_.find(element);
    return it == states_.end() ? nullptr : &it->second;
}

// The fault is cleared before it is thrown, so it surfaces once and a second call returns quietly.
void PanelSystem::rethrowFault() {
    if (!fault_) return;
    std::exception_ptr fault = std::exchange(fault_, nullptr);
    std::rethrow_exception(fault);
}

namespace {

constexpr uint32_t MaxImageCount = 256;
constexpr uint32_t MaxScaleCount = 1024;
// Far beyond any panel's size, and small enough that no sum or difference of two coordinates
// (a bitmap's corner, a needle's direction) can overflow.
constexpr int32_t MaxCoordinate = 16384;
// Resource ids are 16-bit numbers.
constexpr int32_t MaxResourceId = 0xFFFF;

// Both limits are inclusive: 16384 passes and -16385 is refused.
void CheckPoint(const ElementBase* element, const std::string& field, Point p) {
    if (p.x < -MaxCoordinate || p.x > MaxCoordinate || p.y < -MaxCoordinate || p.y > MaxCoordinate)
        throw PanelError(DescribeElement(element) + ": " + field + " (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                         ") is outside -" + std::to_string(MaxCoordinate) + " to " + std::to_string(MaxCoordinate));
}

// The fields that place an element and name its bitmaps, held to sane bounds. The module may
// change its records between calls, so the panel checks them each time it reads them to draw.
void CheckPlacement(const ElementBase* element) {
    // The element is named only in a message: this runs at every draw.
    CheckPoint(element, "position", element->position);
    CheckPoint(element, "offset", element->offset);
    // Only a needle's record has an axis, so the kind must be tested before the cast.
    if (element->kind == NeedleKind) CheckPoint(element, "axis", reinterpret_cast<const NeedleElement*>(element)->axis);
    int64_t lastId = element->resourceId;
    if (element->kind == ImageSetKind) {
        const uint32_t count = reinterpret_cast<const ImageSetElement*>(element)->imageCount;
        if (count == 0 || count > MaxImageCount)
            throw PanelError(DescribeElement(element) + ": imageCount " + std::to_string(count) + " is outside 1 to " +
                             std::to_string(MaxImageCount));
        // Image k has id resourceId + k * ImageSetIdStep, so a set of 4 starting at 100 ends at
        // 100 + 3 * ImageSetIdStep. The sum is 64-bit so that a huge resourceId reaches the range
        // test below without overflowing. The count is at least 1 here, so count - 1 cannot wrap.
        lastId += static_cast<int64_t>(count - 1) * ImageSetIdStep;
    }
    if (element->resourceId < 1 || lastId > MaxResourceId)
        throw PanelError(DescribeElement(element) + ": resourceId " + std::to_string(element->resourceId) +
                         (lastId != element->resourceId ? " (its last image " + std::to_string(lastId) + ")" : "") +
                         " is outside the resource numbers 1 to " + std::to_string(MaxResourceId));
}

// CheckPlacement must have passed first: it bounds imageCount and keeps the id arithmetic in
// range. Image k of a set lands at index k, and one failed load discards the whole list.
std::vector<pictures::RgbImage> LoadElementBitmaps(const BitmapResources& bitmaps, const ElementBase* element) {
    const uint32_t count =
        element->kind == ImageSetKind ? reinterpret_cast<const ImageSetElement*>(element)->imageCount : 1;
    std::vector<pictures::RgbImage> images;
    for (uint32_t k = 0; k < count; ++k) {
        try {
            images.push_back(LoadModuleBitmap(bitmaps, element->resourceId + static_cast<int32_t>(k) * ImageSetIdStep));
        } catch (const PanelError& error) {
            throw PanelError(DescribeElement(element) + (count > 1 ? ", image " + std::to_string(k) : "") + ": " +
                             error.what());
        }
    }
    return images;
}

// The checks build on each other: the count, then the table's extent, then its entries.
// NeedleScale itself checks nothing, so it is made last.
NeedleScale CheckedScale(const NeedleElement* needle, const ModuleImage& image) {
    const std::string name = DescribeElement(&needle->head);
    const uint32_t count = needle->scaleCount;
    if (count == 0 || count > MaxScaleCount)
        throw PanelError(name + ": scaleCount " + std::to_string(count) + " is outside 1 to " +
                         std::to_string(MaxScaleCount));
    // The count is already at most 1024, so the product cannot wrap. This must come before the
    // loop, which reads through the module's pointer.
    if (!image.contains(needle->scale, count * sizeof(ScalePoint)))
        throw PanelError(name + ": its scale table of " + std::to_string(count) + " entries lies outside the module");
    for (uint32_t i = 0; i < count; ++i) {
        CheckPoint(&needle->head, "scale entry " + std::to_string(i), {needle->scale[i].x, needle->scale[i].y});
        const double value = needle->scale[i].value;
        // NeedleScale::angleFor searches the values as a sorted list and divides by the difference
        // of two neighbours, so equal values would divide by zero. A table of 10, 20, 20 is
        // refused at entry 2.
        if (!std::isfinite(value) || (i > 0 && !(value > needle->scale[i - 1].value)))
            throw PanelError(name + ": scale entry " + std::to_string(i) + " has value " + std::to_string(value) +
                             "; the values must be finite and rise strictly along the table");
    }
    // DrawNeedle takes the bitmap's own direction from offset to axis; two equal points give it
    // none.
    if (needle->axis.x == needle->head.offset.x && needle->axis.y == needle->head.offset.y)
        throw PanelError(name + ": its axis equals its offset, so the needle has no direction");
    return NeedleScale(needle->scale, count, needle->head.position);
}

}  // namespace

// The element's failure list, read afresh at each draw; the element is named only when it is
// broken, since naming it costs more than reading it.
static std::vector<FailureEntry> FailureListOf(const ElementBase* element, const ModuleImage& image) {
    try {
        return ReadFailureList(element->failures, image);
    } catch (const PanelError& error) {
        throw PanelError(DescribeElement(element) + ": " + error.what());
    }
}

// This reads the element's kind and resourceId, so call it only on a record already known to be
// readable.
std::string DescribeElement(const ElementBase* element) {
    char address[16];
    std::snprintf(address, sizeof address, "0x%08lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(element)));
    return std::string(check::ElementKindName(element->kind)) + " element " + address + " (bitmap " +
           std::to_string(element->resourceId) + ")";
}

// Elements are prepared one at a time in the order of the walk. A fault stops it there, leaving
// earlier elements installed and the current one perhaps half filled.
void PanelSystem::installElements(ElementBase* root) {
    // Static, so that the reference stays valid. Without a bitmap set, each element's load fails
    // with a message that the resource is missing.
    static const BitmapResources none;
    const BitmapResources& bitmaps = bitmaps_ ? *bitmaps_ : none;
    for (const TreeNode& node : WalkElementTree(root, image_)) {
        ElementState& state = states_[node.element];
        state.failures = FailureListOf(node.element, image_);
        // Must precede LoadElementBitmaps, which uses the image count and ids unchecked.
        CheckPlacement(node.element);
        state.images = LoadElementBitmaps(bitmaps, node.element);
        // NeedleScale copies the values and works out the angles from the position as it is now,
        // so reading an angle later does not follow the module's table.
        if (node.element->kind == NeedleKind)
            state.scale = CheckedScale(reinterpret_cast<NeedleElement*>(node.element), image_);
        if (node.element->kind == ImageKind) {
            state.loaded = {LoadedImageTag, 0, node.element};
            auto* image = reinterpret_cast<ImageElement*>(node.element);
            // The module may keep this record in a read-only section, where the store below would
            // fault.
            if (!image_.writable(&image->loadedImage, sizeof image->loadedImage))
                throw PanelError(DescribeElement(node.element) + " lies in memory the panel cannot write its loadedImage into");
            // The module now holds a pointer into states_, so this entry must stay at its address
            // while the module may use it. A container that moves its elements would leave the
            // pointer dangling.
            image->loadedImage = &state.loaded;
        }
    }
}

// Used by both update and draw, so a failure switched on between the two takes effect at the next
// of either. An unknown action is still stored and returned; it only adds a warning.
uint32_t PanelSystem::failureActionOf(const ElementBase* element, ElementState& state) {
    state.failures = FailureListOf(element, image_);
    const FailureEntry* entry = failures_.firstActive(state.failures);
    state.failureAction = entry ? entry->action : NoFailureAction;
    if (entry && entry->action != FreezeAction && entry->action != DarkAction) {
        const std::string warning = DescribeElement(element) + ": failure " + std::to_string(entry->failureCode) +
                                    " asks for action " + std::to_string(entry->action) +
                                    ", which this panel does not know; ignored";
        // This runs at every update and draw, so without the search one bad entry would add the
        // same warning each time.
        if (std::find(warnings_.begin(), warnings_.end(), warning) == warnings_.end()) warnings_.push_back(warning);
    }
    return state.failureAction;
}

// All elements are checked before anything is composed, so a fault in the last one leaves frame_
// as the previous draw made it.
void PanelSystem::drawElements(ElementBase* root) {
    const std::vector<TreeNode> nodes = WalkElementTree(root, image_);
    for (const TreeNode& node : nodes) {
        // A lookup with find adds no empty state. The test for images also catches a state made by
        // updateElements alone or by an install that failed before loading.
        auto found = states_.find(node.element);
        if (found == states_.end() || found->second.images.empty())
            throw PanelError(DescribeElement(node.element) + " is drawn before InstallElements loaded its bitmap");
        CheckPlacement(node.element);
        // The return value is not needed here: the action is left in the element's state, which
        // ComposeFrame receives.
        failureActionOf(node.element, found->second);
    }
    // With composing off the checks and failure actions still run, and frame_ keeps its old
    // content.
    if (composing_) frame_ = ComposeFrame(nodes, states_, sampling_);
}

// For each needle or image set, the variable's value is written into the module's source record
// and the module's callback turns it into the reading to show.
void PanelSystem::updateElements(ElementBase* root) {
    for (const TreeNode& node : WalkElementTree(root, image_)) {
        HostVariable* source;
        ValueCallback callback;
        if (node.element->kind == NeedleKind) {
            auto* needle = reinterpret_cast<NeedleElement*>(node.element);
            source = &needle->source;
            callback = needle->callback;
        } else if (node.element->kind == ImageSetKind) {
            auto* set = reinterpret_cast<ImageSetElement*>(node.element);
            source = &set->source;
            callback = set->callback;
        } else {
            continue;
        }
        // Without a callback the element's value and hasValue stay as they were.
        if (!callback) continue;
        // A function's length is not known, so only its first byte is tested. That is enough to
        // refuse a pointer leading outside the image before it is called.
        if (!image_.contains(reinterpret_cast<const void*>(callback), 1))
            throw PanelError(std::string(check::ElementKindName(node.element->kind)) +
                             " element's callback lies outside the module");
        ElementState& state = states_[node.element];
        // A frozen element skips both the source write and the callback, so state.value keeps its
        // last reading.
        if (failureActionOf(node.element, state) == FreezeAction) continue;
        if (!image_.writable(&source->value, sizeof source->value))
            throw PanelError(DescribeElement(node.element) + ": its source lies in memory the panel cannot write its value into");
        // Written before the call because the callback is handed this record to read.
        source->value = variables_.get(source->id);
        // The count is raised while module code runs. The callback may itself call services; those
        // pass through Serve, which keeps their faults instead of throwing through the callback.
        ++callbacks_;
        state.value = callback(source);
        --callbacks_;
        state.hasValue = true;
    }
}

// The whole record must be readable before its id is used, but only the value field needs to be
// writable.
void PanelSystem::refreshVariable(HostVariable* variable) {
    if (!image_.holds(variable)) throw PanelError("RefreshVariable was given a variable record outside the module");
    if (!image_.writable(&variable->value, sizeof variable->value))
        throw PanelError("RefreshVariable was given a variable record in memory the panel cannot write its value into");
    variable->value = variables_.get(variable->id);
}

}  // namespace panel::core
