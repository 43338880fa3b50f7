// record_checks.cpp - the records reached from Linkage, checked in the file's bytes.
//
// A record is read only where all of it is stored in one section. A word is a pointer only when
// a HIGHLOW base relocation covers it; its VA less the image base is the RVA followed. Every
// walk is bounded: lists by the end of their section, the tree by MaxElements and by visiting
// each element once, so a hostile file can make the checker report but never loop.
//
// The module-level variables and mouse-area lists hang from no record; the code names them.
// They are found as the writable data that relocated words of the code point at, outside every
// record reached from Linkage, and told apart by a mouse area's extra word -1 at offset 20.
#include <cmath>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "check/check_parts.h"
#include "check/element_kinds.h"
#include "files/text.h"
#include "framework/gauge_records.h"

namespace panel::check {

using files::Findings;
using files::Hex;

namespace {

// Walks a module's records from ImportTable and Linkage down through gauges, element trees and
// their lists, reporting each field that breaks a rule. Each step first proves that a record is
// stored whole, then reads its words, then follows its pointers. Along the way known_ collects the
// words already covered, and facts_ gathers the variables, needles and list ends for use after the
// walk. The data named only by code is examined last, because it is recognised by not being in
// known_.
constexpr uint32_t MaxListEntries = 4096;

enum class Target { Code, Data, PanelData };  // PanelData: the panel system writes into it

struct Pointer {
    // At most one of ok and null is set. With both false a finding has already been made, and
    // callers stop following that path without adding another.
    bool ok = false;    // a pointer to where a record of the asked size is stored
    bool null = false;  // a null word (and no relocation on it)
    uint32_t rva = 0;
};

// Gives findings their record name. The RVA tells apart records of the same type, and callers
// extend the label with words such as (root) or the owner of a list.
std::string Label(const std::string& type, uint32_t rva) { return type + " at RVA " + Hex(rva); }

std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Made for one module and run once: the two sets only grow, and the image, findings and facts are
// held by reference, so they must outlive it.
class RecordChecker {
public:
    RecordChecker(const PeImage& pe, Findings& findings, ModuleFacts& facts)
        : pe_(pe), findings_(findings), facts_(facts) {}

    // The order matters between the last two calls. checkLinkage must have marked its records in
    // known_ before the code's references are examined, or gauge records and elements that the
    // code points at would be taken for module-level variables.
    void run() {
        checkImportTable(facts_.importTableRva);
        checkLinkage(facts_.linkageRva);
        checkCodeReferencedData();
    }

private:
    // --- helpers ------------------------------------------------------------------------------

    void add(const std::string& where, const std::string& what) { findings_.add(where, what); }
    // A word that is not stored reads as 0, the same as a stored zero. Callers therefore establish
    // with stored, pointer or at that the record is there before they trust a zero.
    uint32_t word(uint32_t rva) const { return pe_.u32(rva).value_or(0); }
    // Records reached so far, by the 4-byte words they cover (records are word-granular).
    void known(uint32_t rva, uint32_t size) {
        // Starts at the word holding rva and runs to the last word touched. A 6-byte name at
        // 0x3012 covers the words 0x3010 and 0x3014. The 64-bit counter keeps the end from
        // wrapping.
        for (uint64_t w = rva & ~3u; w < uint64_t(rva) + size; w += 4) known_.insert(static_cast<uint32_t>(w));
        facts_.records.push_back({rva, size});
    }
    // Rounds down like known, so an address in the middle of a covered word is recognised too.
    bool isKnown(uint32_t rva) const { return known_.count(rva & ~3u) != 0; }

    // The record of `size` bytes at `rva` is stored whole; for a record the panel system writes,
    // its section is writable too.
    bool stored(const std::string& where, uint32_t rva, uint32_t size, bool panelWrites) {
        // Repeats the storage test even after pointer has passed, because pointer may have been
        // asked for a smaller size: an element is first tested as an ElementBase and here with the
        // size of its kind.
        const PeSection* s = pe_.sectionHolding(rva, size);
        if (!s) {
            add(where, "its " + std::to_string(size) + " bytes are not stored whole in one section");
            return false;
        }
        // A read-only section does not fail the record: its bytes can still be read, so the caller
        // goes on and finds the other faults as well.
        if (panelWrites && !s->writable())
            findings_.addRefusal(where, "lies in read-only section " + s->name +
                                            ", where the panel system cannot write its words");
        known(rva, size);
        // emplace keeps the first label if the same address is recorded again.
        facts_.recordNames.emplace(rva, where);
        return true;
    }

    // Reads a pointer field and proves it step by step, each test relying on the one before:
    // stored, not null, relocated, inside the image, stored at its target, right sort of section.
    // The first failure is the one reported. `size` is the least number of bytes that must be
    // stored at the target; for routines it is 1, since only their start is checked.
    Pointer pointer(uint32_t fieldRva, const std::string& where, const std::string& field, bool nullable,
                    Target target, uint32_t size) {
        Pointer p;
        const auto value = pe_.u32(fieldRva);
        if (!value) {
            add(where, field + " is not stored in the file");
            return p;
        }
        const bool relocated = pe_.relocated(fieldRva);
        if (*value == 0) {
            if (relocated) add(where, field + " is null, yet a base relocation covers it");
            else if (!nullable) add(where, field + " is null");
            // A null with a relocation on it is no true null, since loading at another base would
            // change it. It is left neither ok nor null, so a list walk stops there instead of
            // taking it for the end.
            p.null = !relocated;
            return p;
        }
        if (!relocated) {
            add(where, field + " holds " + Hex(*value) + " but no base relocation covers it, so it is no pointer");
            return p;
        }
        const auto rva = pe_.rvaOf(*value);
        if (!rva) {
            add(where, field + " points at " + Hex(*value) + ", outside the image");
            return p;
        }
        const PeSection* s = pe_.sectionHolding(*rva, size);
        if (!s) {
            add(where, field + " points at RVA " + Hex(*rva) + ", where no " + std::to_string(size) +
                           "-byte record is stored");
            return p;
        }
        if (target == Target::Code && !s->executable()) {
            add(where, field + " points at RVA " + Hex(*rva) + " in section " + s->name + ", which holds no code");
            return p;
        }
        // Data and PanelData share this test. Whether the panel system can write to the target is
        // judged in stored, which knows the record's label.
        if (target != Target::Code && s->executable()) {
            add(where, field + " points at RVA " + Hex(*rva) + " in executable section " + s->name + ", not at data");
            return p;
        }
        p.ok = true;
        p.rva = *rva;
        return p;
    }

    // The first word of the `bytes` at `offset` that is not 0, named as "field: word N (offset
    // M)" with words counted from 0 (the field alone when it is one word), and its value.
    std::optional<std::pair<std::string, uint32_t>> firstNonZeroWord(uint32_t rva, uint32_t offset, uint32_t bytes,
                                                                     const std::string& field) const {
        // Steps by whole words, so `bytes` is a multiple of 4. For a 16-byte field at offset 64
        // whose third word is set, the name reads "word 2 (offset 72)".
        for (uint32_t at = 0; at < bytes; at += 4) {
            if (const uint32_t w = word(rva + offset + at); w != 0)
                return std::make_pair(bytes > 4 ? field + ": word " + std::to_string(at / 4) + " (offset " +
                                                      std::to_string(offset + at) + ")"
                                                : field,
                                      w);
        }
        return std::nullopt;
    }

    // Words of the panel system's must be 0 as stored; one finding names the first that is not.
    void panelWords(uint32_t rva, uint32_t offset, uint32_t bytes, const std::string& where, const std::string& field) {
        if (const auto found = firstNonZeroWord(rva, offset, bytes, field))
            add(where, found->first + " is " + Hex(found->second) + " as stored; the panel system's words must be 0");
    }

    void mustBe(uint32_t rva, uint32_t offset, uint32_t expected, const std::string& where, const std::string& field) {
        const uint32_t w = word(rva + offset);
        if (w != expected) add(where, field + " " + std::to_string(w) + ", not " + std::to_string(expected));
    }

    // --- ImportTable and Linkage -----------------------------------------------------------------

    void checkImportTable(uint32_t rva) {
        const std::string where = Label("ImportTable", rva);
        bool serviceEntry = false;
        for (uint32_t i = 0; i < MaxListEntries; ++i) {
            const uint32_t entry = rva + i * sizeof(ImportEntry);
            // Asked per entry, because the length is not known beforehand. If the table runs off
            // its section, the finding made by stored is the only one about the missing end.
            if (!stored(where, entry, sizeof(ImportEntry), true)) return;
            const uint32_t id = word(entry + offsetof(ImportEntry, tableId));
            const uint32_t address = word(entry + offsetof(ImportEntry, tableAddress));
            if (pe_.relocated(entry + offsetof(ImportEntry, tableAddress))) add(where, "entry " + std::to_string(i) + " tableAddress has a base relocation; the panel system fills it");
            if (id == 0 && address == 0) {
                if (!serviceEntry) add(where, "no entry with tableId 0xf for the PanelServiceTable");
                return;
            }
            if (id == PanelServiceTableId) serviceEntry = true;
            if (address != 0)
                add(where, "entry " + std::to_string(i) + " tableAddress is " + Hex(address) + " as stored; the panel system's word must be 0");
        }
        add(where, "no all-zero end entry");
    }

    // Linkage may lie in read-only data, so stored is called without the write test. Its gauges
    // member starts a list of pointers that continues past the struct and ends at a null.
    void checkLinkage(uint32_t rva) {
        const std::string where = Label("Linkage", rva);
        if (!stored(where, rva, sizeof(Linkage), false)) return;
        if (const uint32_t id = word(rva + offsetof(Linkage, moduleId)); id != LinkageModuleId)
            add(where, "moduleId " + Hex(id) + ", not " + Hex(LinkageModuleId));
        pointer(rva + offsetof(Linkage, moduleStart), where, "moduleStart", false, Target::Code, 1);
        pointer(rva + offsetof(Linkage, moduleStop), where, "moduleStop", false, Target::Code, 1);
        if (const auto found = firstNonZeroWord(rva, offsetof(Linkage, zero), sizeof(Linkage::zero), "zero"))
            add(where, found->first + " is " + Hex(found->second) + ", not 0");
        for (uint32_t i = 0;; ++i) {
            // Each entry is read as 4 bytes but stepped over by the size of a pointer in this
            // build, so the two agree only when pointers are 4 bytes wide here. The record offsets
            // taken with offsetof depend on the build's layout in the same way.
            const uint32_t entry = rva + offsetof(Linkage, gauges) + sizeof(GaugeRecord*) * i;
            const std::string field = "gauges entry " + std::to_string(i);
            if (i >= MaxListEntries || !pe_.at(entry, 4)) {
                add(where, "gauges list has no null end inside its section");
                return;
            }
            // Marks the null end as well as the entries, so that code naming any word of the list
            // does not make it look like a variable.
            known(entry, 4);
            const Pointer gauge = pointer(entry, where, field, true, Target::PanelData, sizeof(GaugeRecord));
            if (gauge.null) break;
            // A bad entry gives no assurance about the ones after it, so the walk ends. It also
            // skips the empty-list finding, which would mislead when an entry was present but
            // faulty.
            if (!gauge.ok) return;
            checkGauge(gauge.rva);
        }
        if (facts_.gauges == 0) add(where, "gauges list is empty: a module presents at least one gauge");
    }

    // --- GaugeRecord and the element tree --------------------------------------------------------

    void checkGauge(uint32_t rva) {
        const std::string where = Label("GaugeRecord", rva);
        // Entered before the record is read, so a second listing is reported once and the tree
        // beneath is not walked again, which would double the counts and findings.
        if (!gaugesSeen_.insert(rva).second) {
            add(where, "listed twice in Linkage's gauges");
            return;
        }
        if (!stored(where, rva, sizeof(GaugeRecord), true)) return;
        ++facts_.gauges;
        mustBe(rva, offsetof(GaugeRecord, version), GaugeInterfaceVersion, where, "version");
        const Pointer name = pointer(rva + offsetof(GaugeRecord, name), where, "name", false, Target::Data, 1);
        if (name.ok) {
            // Needs no test before it is dereferenced: pointer has just shown that at least one
            // byte is stored at this address.
            const auto rest = pe_.restOfSection(name.rva);
            size_t length = 0;
            while (length < rest->size() && rest->data()[length] != 0) ++length;
            if (length == rest->size()) add(where, "name at RVA " + Hex(name.rva) + " has no NUL before the end of its section");
            else if (length == 0) add(where, "name is empty");
            known(name.rva, static_cast<uint32_t>(length + 1));
        }
        static const struct {
            const char* name;
            uint32_t offset;
        } routines[] = {{"onQuery", offsetof(GaugeRecord, onQuery)},       {"onInstall", offsetof(GaugeRecord, onInstall)},
                        {"onInitialize", offsetof(GaugeRecord, onInitialize)}, {"onUpdate", offsetof(GaugeRecord, onUpdate)},
                        {"onGenerate", offsetof(GaugeRecord, onGenerate)}, {"onDraw", offsetof(GaugeRecord, onDraw)},
                        {"onRelease", offsetof(GaugeRecord, onRelease)}};
        // All seven routines are required, so a gauge without work for one of them still needs a
        // function there.
        for (const auto& routine : routines)
            pointer(rva + routine.offset, where, routine.name, false, Target::Code, 1);
        mustBe(rva, offsetof(GaugeRecord, reserved), 0, where, "reserved");
        if (word(rva + offsetof(GaugeRecord, defaultSize)) == 0)
            findings_.addHarmless(where, "defaultSize 0: a panel.cfg line without a width would draw the gauge at its "
                                         "bitmap's own size; give the width the gauge should have on a panel "
                                         "(the background's width shows it 1:1)");
        panelWords(rva, offsetof(GaugeRecord, panelWords), sizeof(GaugeRecord::panelWords), where, "panel words");

        // elements points at a list, not at the root itself: the list's first word holds the
        // root's address, hence two pointer steps before the tree begins.
        const Pointer list = pointer(rva + offsetof(GaugeRecord, elements), where, "elements", false, Target::Data, 4);
        if (!list.ok) return;
        known(list.rva, 4);
        const Pointer root = pointer(list.rva, Label("element list", list.rva), "entry 0", false, Target::PanelData,
                                     sizeof(ElementBase));
        if (root.ok) walkTree(root.rva, rva);
    }

    struct TreeState {
        uint32_t gauge = 0;
        // Does two jobs: its keys are the elements already reached, and its values let isAbove
        // climb from any element to the root.
        std::map<uint32_t, uint32_t> parent;  // each element reached, and the element above it
        // Set when the root is checked and read by the checks of all other elements. It stays
        // empty if the root's bitmap is absent or has no usable header, and the checks against its
        // size are then skipped.
        std::optional<BitmapInfo> rootBitmap;
    };

    void walkTree(uint32_t root, uint32_t gauge) {
        TreeState tree;
        tree.gauge = gauge;
        // The root is entered as its own parent, which is how isAbove knows it has reached the
        // top.
        tree.parent[root] = root;
        // An explicit stack instead of recursion, so a deep tree cannot exhaust the call stack.
        // The root is taken first, which sets rootBitmap before any element below it is compared
        // with it.
        std::vector<uint32_t> pending{root};
        while (!pending.empty()) {
            const uint32_t element = pending.back();
            pending.pop_back();
            for (const auto& [child, where] : checkElement(element, element == root, tree)) {
                // Both cases break the tree, but for different causes. If the root lists B and B
                // lists the root, the entry leads back above itself; if the root lists B and C and
                // C also lists B, then B is merely reached twice. Neither is queued again, so the
                // walk ends.
                if (tree.parent.count(child)) {
                    add(where, isAbove(child, element, tree) ? "leads back to the element at RVA " + Hex(child) + ", above it"
                                                             : "the element at RVA " + Hex(child) + " is reached a second time");
                    continue;
                }
                // Counts elements when they are found, not when they are checked, so those still
                // waiting on the stack are included in the limit.
                if (tree.parent.size() >= MaxTreeElements) {
                    add(Label("GaugeRecord", gauge), "tree has more than " + std::to_string(MaxTreeElements) + " elements");
                    return;
                }
                tree.parent[child] = element;
                pending.push_back(child);
            }
        }
    }

    static bool isAbove(uint32_t candidate, uint32_t element, const TreeState& tree) {
        // Starts at the element itself, so an element that lists itself as a child also counts as
        // leading back. The step limit is a backstop; each climb normally ends at the root.
        uint32_t at = element;
        for (size_t steps = 0; steps <= tree.parent.size(); ++steps) {
            if (at == candidate) return true;
            const uint32_t up = tree.parent.at(at);
            if (up == at) return false;  // the root
            at = up;
        }
        return false;
    }

    // Checks one element; returns its children with the list entry that names each.
    std::vector<std::pair<uint32_t, std::string>> checkElement(uint32_t rva, bool isRoot, TreeState& tree) {
        std::vector<std::pair<uint32_t, std::string>> children;
        const uint32_t kind = word(rva + offsetof(ElementBase, kind));
        const std::string where = Label(ElementRecordName(kind), rva) + (isRoot ? " (root)" : "");
        const uint32_t size = static_cast<uint32_t>(ElementRecordSize(kind));
        // A size of 0 marks an unknown kind. Nothing past the kind can be trusted then, so the
        // element is not counted and the empty list keeps the walk from going below it.
        if (size == 0) {
            add(where, "kind " + std::to_string(kind) + "; 0, 1 or 4 expected");
            return children;
        }
        if (!stored(where, rva, size, true)) return children;
        ++facts_.elements;
        // Reads a word by its offset in the element. The signed fields are cast afterwards, since
        // a position or offset may be negative.
        const auto at = [&](size_t offset) { return word(rva + static_cast<uint32_t>(offset)); };
        const int32_t px = static_cast<int32_t>(at(offsetof(ElementBase, position) + offsetof(Point, x))),
                      py = static_cast<int32_t>(at(offsetof(ElementBase, position) + offsetof(Point, y))),
                      ox = static_cast<int32_t>(at(offsetof(ElementBase, offset) + offsetof(Point, x))),
                      oy = static_cast<int32_t>(at(offsetof(ElementBase, offset) + offsetof(Point, y)));
        if (isRoot) {
            if (kind != ImageKind) add(where, "the root is a " + std::string(ElementRecordName(kind)) + ", not an ImageElement");
            if (px || py) add(where, "position (" + std::to_string(px) + ", " + std::to_string(py) + "); the root lies at (0, 0)");
            if (ox || oy) add(where, "offset (" + std::to_string(ox) + ", " + std::to_string(oy) + "); the root's is (0, 0)");
        }
        panelWords(rva, offsetof(ElementBase, previousPosition), sizeof(ElementBase::previousPosition), where, "previousPosition");
        panelWords(rva, offsetof(ElementBase, previous), sizeof(ElementBase::previous), where, "previous");
        const Pointer gauge = pointer(rva + offsetof(ElementBase, gauge), where, "gauge", false, Target::PanelData,
                                      sizeof(GaugeRecord));
        // Each element must point back to the gauge whose tree it hangs in. A pointer to another
        // gauge's record passes the pointer test and is caught only here.
        if (gauge.ok && gauge.rva != tree.gauge)
            add(where, "gauge points at RVA " + Hex(gauge.rva) + ", not at its GaugeRecord at RVA " + Hex(tree.gauge));
        const uint32_t flags = at(offsetof(ElementBase, imageFlags));
        if (flags & ~7u) add(where, "imageFlags " + Hex(flags) + " sets bits other than 1, 2 and 4");
        mustBe(rva, offsetof(ElementBase, specialFlags), 0, where, "specialFlags");
        mustBe(rva, offsetof(ElementBase, reserved), 0, where, "reserved");

        readChildren(rva, where, children);
        checkFailures(rva, where);

        const int32_t resourceId = static_cast<int32_t>(at(offsetof(ElementBase, resourceId)));
        std::optional<BitmapInfo> bitmap;
        // For an image set, resourceId is only the first of several bitmaps, so the whole run is
        // checked and one size stands for the set.
        if (kind == ImageSetKind) {
            bitmap = checkImageSet(rva, where, resourceId);
        } else if (resourceId < 0 || !facts_.bitmapIds.count(static_cast<uint32_t>(resourceId))) {
            add(where, "resourceId " + std::to_string(resourceId) + ": the module has no such bitmap");
        } else if (facts_.bitmaps.count(static_cast<uint32_t>(resourceId))) {
            bitmap = facts_.bitmaps[static_cast<uint32_t>(resourceId)];
        }

        // Image elements carry no variable or callback. The two other kinds share both, at the
        // same offsets, which is why NeedleElement's offset for the callback serves image sets
        // too.
        if (kind == ImageKind) {
            panelWords(rva, offsetof(ImageElement, loadedImage), sizeof(ImageElement::loadedImage), where, "loadedImage");
            panelWords(rva, offsetof(ImageElement, panelWords), sizeof(ImageElement::panelWords), where, "panel words");
        } else {
            checkSource(rva, where);
            pointer(rva + offsetof(NeedleElement, callback), where, "callback", false, Target::Code, 1);
        }
        if (kind == NeedleKind) checkNeedle(rva, where, tree);
        if (kind == ImageSetKind) {
            panelWords(rva, offsetof(ImageSetElement, panelWords), sizeof(ImageSetElement::panelWords), where, "panel words");
            panelWords(rva, offsetof(ImageSetElement, panelWordsTail), sizeof(ImageSetElement::panelWordsTail), where, "panel words");
        }

        if (kind == NeedleKind) {
            // checkNeedle adds its entry before any of its early returns, so the last one belongs
            // to this element even when its scale was unusable.
            NeedleFacts& needle = facts_.needles.back();
            needle.positionX = px, needle.positionY = py, needle.offsetX = ox, needle.offsetY = oy;
            needle.bitmap = bitmap;
        }
        // The root sets the measure and is not compared with itself.
        if (isRoot) {
            tree.rootBitmap = bitmap;
        } else if (bitmap && tree.rootBitmap) {
            checkFit(where, kind, *bitmap, *tree.rootBitmap, px, py, ox, oy);
        }
        return children;
    }

    void readChildren(uint32_t rva, const std::string& where, std::vector<std::pair<uint32_t, std::string>>& children) {
        // A null children field is the normal way to say there are none and passes silently; a
        // list that exists but starts with null is reported below.
        const Pointer list = pointer(rva + offsetof(ElementBase, children), where, "children", true, Target::Data, 4);
        if (!list.ok) return;
        const std::string listWhere = Label("children list", list.rva) + " of " + where;
        for (uint32_t i = 0;; ++i) {
            const uint32_t entry = list.rva + sizeof(ElementBase*) * i;
            if (i >= MaxListEntries || !pe_.at(entry, 4)) {
                add(listWhere, "no null end inside its section");
                return;
            }
            // The end word is marked as well, and its place is kept in childrenEnds, so that it
            // can later be compared with the records around it.
            known(entry, 4);
            const std::string field = "entry " + std::to_string(i);
            const Pointer child = pointer(entry, listWhere, field, true, Target::PanelData, sizeof(ElementBase));
            if (child.null) {
                if (i == 0) add(listWhere, "empty; an element without children has children null");
                facts_.childrenEnds.push_back({listWhere, list.rva, entry});
                return;
            }
            // Children found before a faulty entry stay in the list, so their subtrees are still
            // checked.
            if (!child.ok) return;
            // The entry's own name travels with the child, so a later finding about a loop or a
            // second visit points to the list entry that caused it, not to the element.
            children.emplace_back(child.rva, listWhere + ": " + field);
        }
    }

    void checkFailures(uint32_t rva, const std::string& where) {
        const Pointer list = pointer(rva + offsetof(ElementBase, failures), where, "failures", true, Target::Data,
                                     sizeof(FailureEntry));
        if (!list.ok) return;
        const std::string listWhere = Label("failure list", list.rva) + " of " + where;
        for (uint32_t i = 0;; ++i) {
            const uint32_t entry = list.rva + i * sizeof(FailureEntry);
            if (i >= MaxListEntries || !pe_.at(entry, sizeof(FailureEntry))) {
                add(listWhere, "no (0, 0) end entry inside its section");
                return;
            }
            known(entry, sizeof(FailureEntry));
            const uint32_t code = word(entry + offsetof(FailureEntry, failureCode));
            const uint32_t action = word(entry + offsetof(FailureEntry, action));
            // Only a pair of zeros ends the list. A code of 0 with an action set is reported and
            // the walk goes on; a code with action 0 is accepted as an ordinary entry.
            if (code == 0 && action == 0) {
                if (i == 0) add(listWhere, "empty; an element without failures has failures null");
                return;
            }
            if (code == 0) add(listWhere, "entry " + std::to_string(i) + " has failureCode 0 before the end");
        }
    }

    void checkSource(uint32_t rva, const std::string& where) {
        // Offsets count from the element, where source sits at the same place in both kinds.
        static_assert(offsetof(NeedleElement, source) == offsetof(ImageSetElement, source));
        const uint32_t source = offsetof(NeedleElement, source);
        // The id is only collected here, with the label to use if it proves unknown; no variable
        // table is at hand in this class.
        facts_.variables.push_back({word(rva + source + offsetof(HostVariable, id)), where + ": source.id"});
        panelWords(rva, source + offsetof(HostVariable, hostLink), sizeof(HostVariable::hostLink), where, "source.hostLink");
        panelWords(rva, source + offsetof(HostVariable, hostType), sizeof(HostVariable::hostType), where, "source.hostType");
        panelWords(rva, source + offsetof(HostVariable, value), sizeof(HostVariable::value), where, "source.value");
        panelWords(rva, source + offsetof(HostVariable, previousValue), sizeof(HostVariable::previousValue), where, "source.previousValue");
    }

    void checkNeedle(uint32_t rva, const std::string& where, const TreeState& tree) {
        // Added at once, so every needle has an entry even if its scale cannot be read. The
        // position, offset and bitmap are filled in by checkElement after this returns.
        NeedleFacts& needle = facts_.needles.emplace_back();
        needle.where = where;
        needle.axisX = static_cast<int32_t>(word(rva + offsetof(NeedleElement, axis)));
        needle.axisY = static_cast<int32_t>(word(rva + offsetof(NeedleElement, axis) + 4));
        panelWords(rva, offsetof(NeedleElement, panelWords), sizeof(NeedleElement::panelWords), where, "panel words");
        panelWords(rva, offsetof(NeedleElement, panelWordsTail), sizeof(NeedleElement::panelWordsTail), where, "panel words");
        const uint32_t count = word(rva + offsetof(NeedleElement, scaleCount));
        const Pointer scale = pointer(rva + offsetof(NeedleElement, scale), where, "scale", false, Target::Data,
                                      sizeof(ScalePoint));
        if (count < 2) add(where, "scaleCount " + std::to_string(count) + "; a scale needs at least its two ends");
        if (!scale.ok) return;
        // The scale pointer has been shown to hold one whole ScalePoint, so the view exists and
        // room is at least 1.
        const size_t room = pe_.restOfSection(scale.rva)->size() / sizeof(ScalePoint);
        uint32_t entries = count;
        // The count comes from the file and may be anything. Cutting it to what the section holds
        // bounds the loop and keeps the reads below inside stored bytes: a count of 50 with room
        // for 12 checks 12.
        if (count > room) {
            add(where, "scaleCount " + std::to_string(count) + " runs the scale table past the end of its section");
            entries = static_cast<uint32_t>(room);
        }
        const std::string table = "scale table";
        double previous = 0;
        for (uint32_t i = 0; i < entries; ++i) {
            const uint32_t entry = scale.rva + i * sizeof(ScalePoint);
            known(entry, sizeof(ScalePoint));
            const double value = pe_.at(entry + offsetof(ScalePoint, value), 8)->f64(0).value_or(0);
            const std::string e = table + " entry " + std::to_string(i);
            // Written as a negated comparison so that equal values fail and so does a NaN, for
            // which every comparison is false. The first entry has nothing before it and is free
            // to start at any value, negative ones included.
            if (i > 0 && !(value > previous))
                add(where, e + " value " + Num(value) + " does not rise above entry " + std::to_string(i - 1) + " (" +
                               Num(previous) + ")");
            previous = value;
            panelWords(entry, offsetof(ScalePoint, panelWords), sizeof(ScalePoint::panelWords), where, e + " panel bytes");
            const int32_t x = static_cast<int32_t>(word(entry + offsetof(ScalePoint, x)));
            const int32_t y = static_cast<int32_t>(word(entry + offsetof(ScalePoint, y)));
            // Points are kept even when they drew a finding, so positions in needle.scale match
            // the entry numbers in the table.
            needle.scale.push_back({x, y, value});
            // The last valid column is width - 1: on a bitmap 200 wide, x = 199 passes and x = 200
            // does not.
            if (tree.rootBitmap && (x < 0 || y < 0 || x >= tree.rootBitmap->width || y >= tree.rootBitmap->height))
                add(where, e + " point (" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the root's " +
                               std::to_string(tree.rootBitmap->width) + " by " + std::to_string(tree.rootBitmap->height) +
                               " bitmap");
        }
    }

    // Image k of a set uses bitmap first + ImageSetIdStep * k. Returns the size of the first image
    // whose header is known, or nothing if there is none; images that differ from it are reported.
    std::optional<BitmapInfo> checkImageSet(uint32_t rva, const std::string& where, int32_t first) {
        const uint32_t count = word(rva + offsetof(ImageSetElement, imageCount));
        if (count == 0 || count > MaxListEntries) {
            add(where, "imageCount " + std::to_string(count));
            return std::nullopt;
        }
        // Summed in 64 bits so that a large first number cannot wrap under the limit. Refusing a
        // negative number here also makes the cast to unsigned below sound.
        if (first < 0 || static_cast<uint64_t>(first) + ImageSetIdStep * static_cast<uint64_t>(count) > 0xFFFF) {
            add(where, "resourceId " + std::to_string(first) + " with imageCount " + std::to_string(count) +
                           " runs past the bitmap numbers a module can have");
            return std::nullopt;
        }
        std::optional<BitmapInfo> size;
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t id = static_cast<uint32_t>(first) + ImageSetIdStep * k;
            if (!facts_.bitmapIds.count(id)) {
                add(where, "image " + std::to_string(k) + ": the module has no bitmap " + std::to_string(id));
            } else if (facts_.bitmaps.count(id)) {
                const BitmapInfo b = facts_.bitmaps[id];
                if (!size) size = b;
                else if (b.width != size->width || b.height != size->height)
                    add(where, "image " + std::to_string(k) + " (bitmap " + std::to_string(id) + ") is " +
                                   std::to_string(b.width) + " by " + std::to_string(b.height) + ", the set's first is " +
                                   std::to_string(size->width) + " by " + std::to_string(size->height));
            }
            // The numbers between two images must be free. The gap after the last image is not
            // examined, since the next number there may belong to another element.
            for (uint32_t gap = 1; k + 1 < count && gap < ImageSetIdStep; ++gap)
                if (facts_.bitmapIds.count(id + gap))
                    add(where, "bitmap " + std::to_string(id + gap) + " lies in the gap between images " +
                                   std::to_string(k) + " and " + std::to_string(k + 1));
        }
        return size;
    }

    void checkFit(const std::string& where, uint32_t kind, const BitmapInfo& bitmap, const BitmapInfo& root,
                  int32_t px, int32_t py, int32_t ox, int32_t oy) {
        const std::string rootSize = std::to_string(root.width) + " by " + std::to_string(root.height);
        if (kind == NeedleKind) {
            // A needle turns about its offset: every pixel stays within the circle through its
            // farthest corner, which must lie inside the root.
            double reach = 0;
            // The corners are measured between pixel positions, so the far ones are width - 1 and
            // height - 1. For a 41 by 9 needle with offset (4, 4) the farthest corner is 36 across
            // and 4 down, 36.2 away, rounded up to 37; at (100, 100) it then spans 63 to 137 both
            // ways and fits a 200 by 200 root, while at (30, 100) it would reach -7.
            for (int32_t cx : {0, bitmap.width - 1})
                for (int32_t cy : {0, bitmap.height - 1})
                    reach = std::fmax(reach, std::hypot(double(cx) - ox, double(cy) - oy));
            const double r = std::ceil(reach);
            if (px - r < 0 || py - r < 0 || px + r > root.width - 1 || py + r > root.height - 1)
                add(where, "turning about (" + std::to_string(px) + ", " + std::to_string(py) + "), its bitmap reaches " +
                               Num(r) + " pixels, past the root's " + rootSize + " bitmap");
            return;
        }
        // The bitmap's top left corner is the position less the offset: position 10 with offset 3
        // puts it at 7, and a 50-pixel width then ends at 57. 64 bits hold the difference of any
        // two 32-bit values.
        const int64_t x0 = int64_t(px) - ox, y0 = int64_t(py) - oy;
        if (x0 < 0 || y0 < 0 || x0 + bitmap.width > root.width || y0 + bitmap.height > root.height)
            add(where, "its " + std::to_string(bitmap.width) + " by " + std::to_string(bitmap.height) + " bitmap at (" +
                           std::to_string(x0) + ", " + std::to_string(y0) + ") does not fit the root's " + rootSize + " bitmap");
    }

    // --- records the code names ----------------------------------------------------------------

    void checkCodeReferencedData() {
        // Lowest address first: the code also names a variable's `value` field (it reads it),
        // which then lies inside the variable already taken.
        std::set<uint32_t> targets;
        // Collects the addresses first, so each is looked at once however many instructions use
        // it, and so that they can be taken in rising order.
        for (uint32_t reference : pe_.codeReferences())
            if (const auto target = pe_.rvaOf(word(reference))) targets.insert(*target);
        for (const uint32_t target : targets) {
            // Asked anew for each target, because the checks below add to known_ as they go: a
            // variable at 0x4000 marks all its words, and a reference to its value field is then
            // passed over.
            if (isKnown(target)) continue;
            const PeSection* s = pe_.sectionHolding(target, 4);
            if (!s || s->executable() || !s->writable()) continue;  // code, constants
            // The marker is tested first, since a mouse area would otherwise be read as a
            // variable. Near the end of a section the marker may not be stored; word then gives 0
            // and the variable test decides.
            if (word(target + offsetof(MouseArea, extra)) == 0xFFFFFFFFu && pe_.at(target, sizeof(MouseArea)))
                checkMouseAreas(target);
            else if (pe_.at(target, sizeof(HostVariable)))
                checkModuleVariable(target);
        }
    }

    void checkModuleVariable(uint32_t rva) {
        const std::string where = Label("HostVariable", rva) + " (module-level)";
        // Marked before the fields are read, which is what makes later references into this
        // variable fall away.
        known(rva, sizeof(HostVariable));
        facts_.variables.push_back({word(rva + offsetof(HostVariable, id)), where + ": id"});
        panelWords(rva, offsetof(HostVariable, hostLink), sizeof(HostVariable::hostLink), where, "hostLink");
        panelWords(rva, offsetof(HostVariable, hostType), sizeof(HostVariable::hostType), where, "hostType");
        panelWords(rva, offsetof(HostVariable, value), sizeof(HostVariable::value), where, "value");
        panelWords(rva, offsetof(HostVariable, previousValue), sizeof(HostVariable::previousValue), where, "previousValue");
    }

    void checkMouseAreas(uint32_t rva) {
        const std::string where = Label("MouseArea list", rva);
        for (uint32_t i = 0;; ++i) {
            // Only the first entry's marker was tested by the caller; the entries after it are
            // recognised by following on, up to the one of kind 0.
            const uint32_t entry = rva + i * sizeof(MouseArea);
            if (i >= MaxListEntries || !pe_.at(entry, sizeof(MouseArea))) {
                add(where, "no entry of kind 0 ends it inside its section");
                return;
            }
            // Code may also name a later entry of the list. Marking each one keeps such a
            // reference from starting a second list in the middle of this one.
            known(entry, sizeof(MouseArea));
            const std::string e = "entry " + std::to_string(i);
            // A mouse area holds plain numbers, so a relocated word suggests the data is some
            // other record. The closing entry is tested too, as its kind is looked at only
            // afterwards.
            for (uint32_t w = 0; w < sizeof(MouseArea); w += 4)
                if (pe_.relocated(entry + w)) add(where, e + " word " + std::to_string(w / 4) + " holds an address");
            const uint32_t kind = word(entry + offsetof(MouseArea, kind));
            if (kind == MouseAreaEnd) return;
            if (kind != 1 && kind != 3) add(where, e + " kind " + std::to_string(kind) + "; 1, 3 or 0 expected");
        }
    }

    const PeImage& pe_;
    Findings& findings_;
    ModuleFacts& facts_;
    std::set<uint32_t> known_;
    std::set<uint32_t> gaugesSeen_;
};

}  // namespace

// Needs an image that parse has accepted and facts that already hold the two table RVAs, the
// bitmap ids and the bitmap headers; it adds the records, variables, needles and list ends for the
// checks that come after.
void CheckRecords(const PeImage& pe, Findings& findings, ModuleFacts& facts) {
    RecordChecker(pe, findings, facts).run();
}

}  // namespace panel::check
