// gauge_records.h - the records a gauge module shares with the panel system.
//
// Every record here is read and partly written by the panel system through its address, so each
// layout is an interface format: little-endian 32-bit words, 4-byte addresses, fields packed at
// 4-byte granularity (an 8-byte double may sit at an offset that is not a multiple of 8). Each
// size and offset is pinned by a static_assert beside its record, one line per field.
//
// Ownership: a module's records are static data at fixed addresses for as long as it is loaded.
// The module sets the fields marked "module" as initial values and never writes any record at run
// time; the panel system writes only the words marked as its own and each HostVariable's value.
// Records are therefore writable globals, constant-initialised (declare them `constinit`).
//
// Lists end in one of four ways, fixed per list:
//   children lists, Linkage::gauges  null pointer
//   FailureEntry lists, ImportTable   all-zero entry
//   MouseArea lists                   entry of kind MouseAreaEnd
//   scale tables                      NeedleElement::scaleCount
// A gauge's element list holds exactly one entry, its root, and no terminator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "calling_convention.h"

#if !defined(__i386__) && !defined(_M_IX86)
#error "gauge records describe a 32-bit x86 interface; build for i686"
#endif

#pragma pack(push, 4)

struct GaugeRecord;
struct ElementBase;

// A pixel point: x counts columns from the left, y rows from the top, both from 0.
struct Point {
    int32_t x;
    int32_t y;
};
static_assert(sizeof(Point) == 8);

// ---------------------------------------------------------------------------------------------
// HostVariable: names one simulator variable by number and receives its value. Module-level
// records go to PrepareVariable / RefreshVariable; a record embedded as an element's `source` is
// refreshed by the panel system before the element's value routine runs.
struct HostVariable {
    uint32_t id;               // module: the simulator variable's number
    uint32_t hostLink;         // panel
    uint32_t hostType;         // panel
    double value;              // panel: the current value, once refreshed
    uint8_t previousValue[8];  // panel
};
static_assert(sizeof(HostVariable) == 28);
static_assert(offsetof(HostVariable, id) == 0);
static_assert(offsetof(HostVariable, hostLink) == 4);
static_assert(offsetof(HostVariable, hostType) == 8);
static_assert(offsetof(HostVariable, value) == 12);
static_assert(offsetof(HostVariable, previousValue) == 20);

// A value routine: given its element's refreshed `source`, yields the element's value (a needle's
// reading, or the image an image set shows). Returned in ST0, as every double result.
typedef double(GAUGE_CALL* ValueCallback)(HostVariable* source);

// ---------------------------------------------------------------------------------------------
// Scale, failure and mouse-area tables.

// One reading placed on the dial: the needle pointing from its `position` at (x, y) shows `value`.
struct ScalePoint {
    int32_t x;               // module: column in the background bitmap
    int32_t y;               // module: row in the background bitmap
    double value;            // module: the reading at this point
    uint8_t panelWords[8];   // panel
};
static_assert(sizeof(ScalePoint) == 24);
static_assert(offsetof(ScalePoint, x) == 0);
static_assert(offsetof(ScalePoint, y) == 4);
static_assert(offsetof(ScalePoint, value) == 8);
static_assert(offsetof(ScalePoint, panelWords) == 16);

// One failure that concerns an element; a list ends with the entry (0, 0).
struct FailureEntry {
    uint32_t failureCode;  // module: the simulator failure's number
    uint32_t action;       // module: what the panel does with the element while it is active
};
static_assert(sizeof(FailureEntry) == 8);
static_assert(offsetof(FailureEntry, failureCode) == 0);
static_assert(offsetof(FailureEntry, action) == 4);

enum : uint32_t { MouseAreaEnd = 0 };

// One entry of a gauge's mouse-area list; the list ends at the first entry of kind MouseAreaEnd.
struct MouseArea {
    uint32_t kind;      // module: 1, 3, or MouseAreaEnd
    int32_t box[4];     // module
    int32_t extra[6];   // module
};
static_assert(sizeof(MouseArea) == 44);
static_assert(offsetof(MouseArea, kind) == 0);
static_assert(offsetof(MouseArea, box) == 4);
static_assert(offsetof(MouseArea, extra) == 20);

// ---------------------------------------------------------------------------------------------
// Children lists. A list is element pointers ended by a null entry of its own; a list one entry
// short is still ended by whatever word the linker stores after it (often zero padding), which no
// reader of the built module can tell from a real end. So a list is written only as ChildrenOf:
//
//     constinit auto FaceChildren = ChildrenOf(&Needle.head);   // {&Needle.head, nullptr}
//     ... .children = FaceChildren, ...
//
// and ElementBase::children takes nothing else, but null for an element without children.

template <size_t N>
struct ChildrenList {
    ElementBase* entries[N + 1];  // the children, then null
};

template <typename... Child>
constexpr ChildrenList<sizeof...(Child)> ChildrenOf(Child*... children) {
    static_assert(sizeof...(Child) > 0, "an element without children has children null, not an empty list");
    return {{children..., nullptr}};
}

// The `children` field: a null-ended list's address, made from a ChildrenList (or null). Reads as
// the pointer it holds.
class ChildrenField {
public:
    constexpr ChildrenField() = default;
    constexpr ChildrenField(std::nullptr_t) {}
    template <size_t N>
    constexpr ChildrenField(const ChildrenList<N>& list) : list_(list.entries) {}
    // A bare array cannot vouch for its own end: it is refused with the fix in the message.
    template <size_t N>
    ChildrenField(ElementBase* const (&)[N]) {
        static_assert(N == 0, "write a children list as ChildrenOf(&child.head, ...), which ends it with its own null entry");
    }
    template <size_t N>
    ChildrenField(ElementBase* (&)[N]) {
        static_assert(N == 0, "write a children list as ChildrenOf(&child.head, ...), which ends it with its own null entry");
    }
    // Nor can a braced list (.children = {&needle.head}).
    template <typename Child>
    constexpr ChildrenField(std::initializer_list<Child*>) {
        static_assert(sizeof(Child) == 0,
                      "write a children list as ChildrenOf(&child.head, ...), not in braces: ChildrenOf ends it with its "
                      "own null entry");
    }
    // A list whose end the caller vouches for: test fixtures that build a broken module on purpose.
    static constexpr ChildrenField Unchecked(ElementBase* const* list) {
        ChildrenField field;
        field.list_ = list;
        return field;
    }
    constexpr operator ElementBase* const*() const { return list_; }

private:
    ElementBase* const* list_ = nullptr;
};
static_assert(sizeof(ChildrenField) == 4);

// ---------------------------------------------------------------------------------------------
// Elements. Every element record begins with an ElementBase; `kind` tells which record it is.

enum ElementKind : uint32_t {
    ImageKind = 0,     // ImageElement
    NeedleKind = 1,    // NeedleElement
    ImageSetKind = 4,  // ImageSetElement
};

struct ElementBase {
    uint32_t kind;                   // module: an ElementKind
    int32_t resourceId;              // module: the bitmap (an image set's first image)
    Point position;                  // module: where `offset` lands on the background
    uint32_t previousPosition[2];    // panel
    Point offset;                    // module: the bitmap's anchor; a needle's pivot
    GaugeRecord* gauge;              // module: the gauge whose tree holds the element
    void* previous;                  // panel
    ChildrenField children;          // module: null-ended list (ChildrenOf), or null when there are none
    const FailureEntry* failures;    // module: list ended by (0, 0), or null
    uint32_t imageFlags;             // module
    uint32_t specialFlags;           // module
    uint32_t reserved;               // module
};
static_assert(sizeof(ElementBase) == 60);
static_assert(offsetof(ElementBase, kind) == 0);
static_assert(offsetof(ElementBase, resourceId) == 4);
static_assert(offsetof(ElementBase, position) == 8);
static_assert(offsetof(ElementBase, previousPosition) == 16);
static_assert(offsetof(ElementBase, offset) == 24);
static_assert(offsetof(ElementBase, gauge) == 32);
static_assert(offsetof(ElementBase, previous) == 36);
static_assert(offsetof(ElementBase, children) == 40);
static_assert(offsetof(ElementBase, failures) == 44);
static_assert(offsetof(ElementBase, imageFlags) == 48);
static_assert(offsetof(ElementBase, specialFlags) == 52);
static_assert(offsetof(ElementBase, reserved) == 56);

// The imageFlags these gauges give each kind of element; what the panel system does for each bit
// is its own. Bit 1 is set in roots and needles, bit 2 in elements drawn over another, bit 4 in
// image sets.
enum : uint32_t {
    RootImageFlags = 1,
    NeedleImageFlags = 3,
    ImageSetImageFlags = 6,
};

// A bitmap shown unchanged; a gauge's root is one.
struct ImageElement {
    ElementBase head;
    void* loadedImage;       // panel: after InstallElements, the address of a record of its own
    uint32_t panelWords[4];  // panel
};
static_assert(sizeof(ImageElement) == 80);
static_assert(offsetof(ImageElement, head) == 0);
static_assert(offsetof(ImageElement, loadedImage) == 60);
static_assert(offsetof(ImageElement, panelWords) == 64);

// A bitmap turned about its `offset` to show a reading against a scale table.
struct NeedleElement {
    ElementBase head;
    HostVariable source;            // module sets id only
    ValueCallback callback;         // module: the reading
    uint32_t panelWords[3];         // panel
    Point axis;                     // module: a second point of the needle bitmap, at the tip
    const ScalePoint* scale;        // module: first entry of the scale table
    uint32_t scaleCount;            // module: the table's only bound
    uint32_t rate;                  // module
    uint32_t panelWordsTail[25];    // panel
};
static_assert(sizeof(NeedleElement) == 224);
static_assert(offsetof(NeedleElement, head) == 0);
static_assert(offsetof(NeedleElement, source) == 60);
static_assert(offsetof(NeedleElement, callback) == 88);
static_assert(offsetof(NeedleElement, panelWords) == 92);
static_assert(offsetof(NeedleElement, axis) == 104);
static_assert(offsetof(NeedleElement, scale) == 112);
static_assert(offsetof(NeedleElement, scaleCount) == 116);
static_assert(offsetof(NeedleElement, rate) == 120);
static_assert(offsetof(NeedleElement, panelWordsTail) == 124);

// One bitmap out of a set: image k is resource `resourceId` + 3k, shown when the routine yields k.
struct ImageSetElement {
    ElementBase head;
    HostVariable source;            // module sets id only
    ValueCallback callback;         // module: the image number
    uint32_t panelWords[5];         // panel
    uint32_t imageCount;            // module
    uint32_t panelWordsTail[4];     // panel
};
static_assert(sizeof(ImageSetElement) == 132);
static_assert(offsetof(ImageSetElement, head) == 0);
static_assert(offsetof(ImageSetElement, source) == 60);
static_assert(offsetof(ImageSetElement, callback) == 88);
static_assert(offsetof(ImageSetElement, panelWords) == 92);
static_assert(offsetof(ImageSetElement, imageCount) == 112);
static_assert(offsetof(ImageSetElement, panelWordsTail) == 116);

// Resource numbers of an image set's images are this far apart.
enum : int32_t { ImageSetIdStep = 3 };

// ---------------------------------------------------------------------------------------------
// GaugeRecord: presents one gauge. The lifecycle routines forward to the panel services; each
// returns the result of its last service call unchanged.

enum : uint32_t { GaugeInterfaceVersion = 610 };

// The longest gauge name the kit writes, in characters, without its NUL: both shipped names keep
// to it (Verrack's is 31), and cmake/gauge_module.cmake refuses a longer one.
enum : size_t { GaugeNameLimit = 31 };

typedef uint32_t(GAUGE_CALL* LifecycleRoutine)();
typedef uint32_t(GAUGE_CALL* LifecycleRoutineWithData)(uint32_t data);

struct GaugeRecord {
    uint32_t version;                       // module: GaugeInterfaceVersion
    const char* name;                       // module: NUL-ended 8-bit text
    ElementBase* const* elements;           // module: element list; entry 0 is the root
    LifecycleRoutine onQuery;               // module
    LifecycleRoutineWithData onInstall;     // module: argument installData
    LifecycleRoutine onInitialize;          // module
    LifecycleRoutine onUpdate;              // module
    LifecycleRoutineWithData onGenerate;    // module: argument generateData
    LifecycleRoutine onDraw;                // module
    LifecycleRoutine onRelease;             // module
    uint32_t reserved;                      // module: 0
    uint32_t defaultSize;                   // module
    uint32_t panelWords[10];                // panel
};
static_assert(sizeof(GaugeRecord) == 88);
static_assert(offsetof(GaugeRecord, version) == 0);
static_assert(offsetof(GaugeRecord, name) == 4);
static_assert(offsetof(GaugeRecord, elements) == 8);
static_assert(offsetof(GaugeRecord, onQuery) == 12);
static_assert(offsetof(GaugeRecord, onInstall) == 16);
static_assert(offsetof(GaugeRecord, onInitialize) == 20);
static_assert(offsetof(GaugeRecord, onUpdate) == 24);
static_assert(offsetof(GaugeRecord, onGenerate) == 28);
static_assert(offsetof(GaugeRecord, onDraw) == 32);
static_assert(offsetof(GaugeRecord, onRelease) == 36);
static_assert(offsetof(GaugeRecord, reserved) == 40);
static_assert(offsetof(GaugeRecord, defaultSize) == 44);
static_assert(offsetof(GaugeRecord, panelWords) == 48);

// ---------------------------------------------------------------------------------------------
// The two exported records. The panel system finds them by name: `Linkage` (ordinal 2) and
// `ImportTable` (ordinal 1).

enum : uint32_t {
    LinkageModuleId = 0x13,
    PanelServiceTableId = 0x0F,  // the ImportTable entry that receives the PanelServiceTable
};

typedef void(GAUGE_CALL* ModuleRoutine)();

struct Linkage {
    uint32_t moduleId;         // module: LinkageModuleId
    ModuleRoutine moduleStart; // module: does nothing
    ModuleRoutine moduleStop;  // module: does nothing
    uint32_t zero[3];          // neither side's: 0
    GaugeRecord* gauges[2];    // module: the one gauge, then null
};
static_assert(sizeof(Linkage) == 32);
static_assert(offsetof(Linkage, moduleId) == 0);
static_assert(offsetof(Linkage, moduleStart) == 4);
static_assert(offsetof(Linkage, moduleStop) == 8);
static_assert(offsetof(Linkage, zero) == 12);
static_assert(offsetof(Linkage, gauges) == 24);

struct ImportEntry {
    uint32_t tableId;    // module: which table the entry asks for
    void* tableAddress;  // panel: the table's address
};
static_assert(sizeof(ImportEntry) == 8);
static_assert(offsetof(ImportEntry, tableId) == 0);
static_assert(offsetof(ImportEntry, tableAddress) == 4);

struct ImportTable {
    ImportEntry entries[2];  // the PanelServiceTable entry, then the all-zero end entry
};
static_assert(sizeof(ImportTable) == 16);

#pragma pack(pop)
