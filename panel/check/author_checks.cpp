// author_checks.cpp - slips a gauge's author makes that leave every record well formed, so the
// record checks pass them, yet show on the panel or wait to break:
//   - a dial whose scale runs anticlockwise somewhere: the panel turns a needle clockwise from
//     each entry to the next, so a step back becomes nearly a whole turn;
//   - a children list without its null end, ended by chance by the first word of the record
//     stored after it (an ImageElement's kind, ImageKind, is 0);
//   - a needle bitmap drawn for another dial: its pivot or tip outside it, a tip that does not
//     reach the scale's marks, or a bitmap reaching well past its tip;
//   - a variable the table of the gauges' variables lacks: a typo (1520 for 152) reads a
//     variable that stays 0.
#include <cmath>
#include <cstdio>
#include <string>

#include "check/check_parts.h"
#include "check/module_check.h"
#include "files/text.h"

namespace panel::check {

using files::Findings;

namespace {

constexpr double Pi = 3.14159265358979323846;

std::string Whole(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
}

std::string At(int32_t x, int32_t y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// The record fields are any 32-bit words the file holds: a difference of two is taken in
// double, which holds every one exactly and cannot overflow as int32_t does.
double Minus(int32_t a, int32_t b) { return double(a) - double(b); }

// Clockwise from straight up about the pivot, in degrees [0, 360): y grows downwards.
double Bearing(const NeedleFacts& needle, const NeedleFacts::Mark& mark) {
    const double angle = std::atan2(Minus(mark.x, needle.positionX), Minus(needle.positionY, mark.y)) * 180 / Pi;
    return angle < 0 ? angle + 360 : angle;
}

void CheckScaleTurnsClockwise(Findings& findings, const NeedleFacts& needle) {
    double sweep = 0;
    for (size_t i = 1; i < needle.scale.size(); ++i) {
        double step = Bearing(needle, needle.scale[i]) - Bearing(needle, needle.scale[i - 1]);
        if (step < 0) step += 360;
        sweep += step;
        if (step > 180)
            findings.add(needle.where, "scale table entry " + std::to_string(i) + " lies " + Whole(360 - step) +
                                           " degrees anticlockwise of entry " + std::to_string(i - 1) +
                                           ", so the needle turns " + Whole(step) +
                                           " degrees clockwise between them; a scale runs clockwise as its values rise");
    }
    if (sweep > 360)
        findings.add(needle.where, "scale table sweeps " + Whole(sweep) + " degrees from entry 0 to entry " +
                                       std::to_string(needle.scale.size() - 1) + ", more than a whole turn");
}

void CheckNeedleFitsItsDial(Findings& findings, const NeedleFacts& needle) {
    if (!needle.bitmap) return;
    const int32_t width = needle.bitmap->width, height = needle.bitmap->height;
    const std::string size = std::to_string(width) + " by " + std::to_string(height);
    if (needle.offsetX < 0 || needle.offsetY < 0 || needle.offsetX >= width || needle.offsetY >= height) {
        findings.add(needle.where, "offset " + At(needle.offsetX, needle.offsetY) + ", the pivot, lies outside its " +
                                       size + " bitmap: the bitmap is not the needle its records describe");
        return;
    }
    if (needle.axisX < 0 || needle.axisY < 0 || needle.axisX > width || needle.axisY > height) {
        findings.add(needle.where, "axis " + At(needle.axisX, needle.axisY) + ", the tip, lies outside its " + size +
                                       " bitmap: the bitmap is not the needle its records describe");
        return;
    }
    const double length = std::hypot(Minus(needle.axisX, needle.offsetX), Minus(needle.axisY, needle.offsetY));
    if (length < 1) return;  // the record checks name a needle without a direction
    double reach = 0;
    for (int32_t x : {0, width - 1})
        for (int32_t y : {0, height - 1})
            reach = std::fmax(reach, std::hypot(Minus(x, needle.offsetX), Minus(y, needle.offsetY)));
    if (reach > length * 1.1 + 1)
        findings.add(needle.where, "its " + size + " bitmap reaches " + Whole(reach) + " pixels from the pivot, past its tip " +
                                       Whole(length) + " pixels out: the bitmap is not the needle its records describe");
    for (size_t i = 0; i < needle.scale.size(); ++i) {
        const NeedleFacts::Mark& mark = needle.scale[i];
        const double radius = std::hypot(Minus(mark.x, needle.positionX), Minus(mark.y, needle.positionY));
        if (std::fabs(radius - length) > length / 4) {
            findings.add(needle.where, "scale table entry " + std::to_string(i) + " " + At(mark.x, mark.y) + " lies " +
                                           Whole(radius) + " pixels from the pivot, but the needle's tip " +
                                           Whole(length) + ": the needle and the scale belong to different dials");
            return;
        }
    }
}

// The record, other than the list's own entries, whose words hold `rva`.
const StoredRecord* RecordHolding(const ModuleFacts& facts, const ListEnd& list, uint32_t rva) {
    for (const StoredRecord& record : facts.records) {
        const bool ownEntry = record.size == 4 && record.rva >= list.list && record.rva <= list.end &&
                              (record.rva - list.list) % 4 == 0;
        if (!ownEntry && rva >= record.rva && rva - record.rva < record.size) return &record;
    }
    return nullptr;
}

void CheckChildrenListsEndThemselves(Findings& findings, const ModuleFacts& facts) {
    for (const ListEnd& list : facts.childrenEnds) {
        const StoredRecord* record = RecordHolding(facts, list, list.end);
        if (!record) continue;
        const auto name = facts.recordNames.find(record->rva);
        const std::string other =
            name != facts.recordNames.end() ? name->second : "a record at RVA " + files::Hex(record->rva);
        findings.add(list.where, "its null end at RVA " + files::Hex(list.end) + " is a word of " + other +
                                     ", not an entry of its own; end the list with a null entry");
    }
}

}  // namespace

void CheckVariablesListed(Findings& findings, const ModuleFacts& facts, const VariableTable& table) {
    for (const ModuleFacts::Variable& variable : facts.variables)
        if (!table.ids.count(variable.id))
            findings.addHarmless(variable.where, "variable " + std::to_string(variable.id) + " is not in " + table.name +
                                                     ", the table of the variables the gauges read: correct the "
                                                     "number, or add its line there (number, kind, low, high, unit, name)");
}

void CheckAuthorSlips(Findings& findings, const ModuleFacts& facts) {
    for (const NeedleFacts& needle : facts.needles) {
        CheckScaleTurnsClockwise(findings, needle);
        CheckNeedleFitsItsDial(findings, needle);
    }
    CheckChildrenListsEndThemselves(findings, facts);
}

}  // namespace panel::check
