// element_kinds.cpp - one row for each kind of element record.
#include "check/element_kinds.h"

#include "framework/gauge_records.h"

namespace panel::check {

namespace {

struct KindRow {
    uint32_t kind;
    const char* name;
    const char* record;
    size_t size;
};

// All three lookups below go through RowOf, so a new kind needs one row here and no other change
// in them.
constexpr KindRow Kinds[] = {
    {ImageKind, "image", "ImageElement", sizeof(ImageElement)},
    {NeedleKind, "needle", "NeedleElement", sizeof(NeedleElement)},
    {ImageSetKind, "image set", "ImageSetElement", sizeof(ImageSetElement)},
};

// Its kind 0 is also ImageKind's value, so the size 0 marks an unknown kind, never this field.
constexpr KindRow Unknown{0, "unknown", "element", 0};

const KindRow& RowOf(uint32_t kind) {
    for (const KindRow& row : Kinds)
        if (row.kind == kind) return row;
    return Unknown;
}

}  // namespace

const char* ElementKindName(uint32_t kind) { return RowOf(kind).name; }
const char* ElementRecordName(uint32_t kind) { return RowOf(kind).record; }
size_t ElementRecordSize(uint32_t kind) { return RowOf(kind).size; }

}  // namespace panel::check
