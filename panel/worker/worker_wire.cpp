// worker_wire.cpp - message fields and framing.
#include "worker/worker_wire.h"

#include <windows.h>

#include <cstring>

#include "files/panel_error.h"

namespace panel::worker {

using files::PanelError;
using pictures::RgbImage;

namespace {

// No message is larger than a frame of the largest bitmap; a longer length is a garbled pipe.
constexpr uint32_t MaxMessage = 256u << 20;

// WriteFile may take fewer bytes than it was offered, so the loop advances past what went out and
// offers the rest. False can come after part of the data has gone, which leaves the stream in the
// middle of a message.
bool WriteAll(HANDLE pipe, const uint8_t* data, size_t size) {
    while (size > 0) {
        DWORD wrote = 0;
        if (!WriteFile(pipe, data, static_cast<DWORD>(size), &wrote, nullptr) || wrote == 0) return false;
        data += wrote;
        size -= wrote;
    }
    return true;
}

// A pipe read returns what has arrived so far, so one message may need several reads. A read of
// zero bytes counts as failure, which also keeps the loop from spinning.
bool ReadAll(HANDLE pipe, uint8_t* data, size_t size) {
    while (size > 0) {
        DWORD got = 0;
        if (!ReadFile(pipe, data, static_cast<DWORD>(size), &got, nullptr) || got == 0) return false;
        data += got;
        size -= got;
    }
    return true;
}

}  // namespace

void WireWriter::u32(uint32_t value) { raw(&value, sizeof value); }
void WireWriter::f64(double value) { raw(&value, sizeof value); }
// The length counts bytes and no terminator is sent, so text holding zero bytes survives. "abc"
// takes 7 bytes: 3, 0, 0, 0, then the letters.
void WireWriter::text(const std::string& value) {
    u32(static_cast<uint32_t>(value.size()));
    raw(value.data(), value.size());
}
// Adds no length of its own: the reader must learn the size from an earlier field, as PutImage
// arranges.
void WireWriter::raw(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
}

// Every field read passes through this check. at_ never exceeds the size, so the subtraction
// cannot wrap, whereas at_ + size could for a huge length. With 10 bytes and at_ at 6, take(5)
// throws and at_ stays 6. The pointer leads into bytes_, so callers copy from it before returning.
const uint8_t* WireReader::take(size_t size) {
    if (size > bytes_.size() - at_) throw PanelError("the worker process sent a garbled message");
    const uint8_t* p = bytes_.data() + at_;
    at_ += size;
    return p;
}
uint8_t WireReader::tag() { return *take(1); }
uint32_t WireReader::u32() {
    uint32_t value;
    // Copied rather than cast, because fields are not aligned: the one-byte tag alone puts the
    // first word at offset 1.
    std::memcpy(&value, take(sizeof value), sizeof value);
    return value;
}
double WireReader::f64() {
    double value;
    std::memcpy(&value, take(sizeof value), sizeof value);
    return value;
}
std::string WireReader::text() {
    const uint32_t size = u32();
    const uint8_t* p = take(size);
    return std::string(reinterpret_cast<const char*>(p), size);
}
std::vector<uint8_t> WireReader::raw(size_t size) {
    const uint8_t* p = take(size);
    return std::vector<uint8_t>(p, p + size);
}

// Sends the pixel byte count beside the dimensions, so that GetImage can check one against the
// other. A 2 x 1 image goes as 2, 1, 6 and then six bytes.
void PutImage(WireWriter& w, const RgbImage& image) {
    w.u32(static_cast<uint32_t>(image.width));
    w.u32(static_cast<uint32_t>(image.height));
    w.u32(static_cast<uint32_t>(image.pixels.size()));
    w.raw(image.pixels.data(), image.pixels.size());
}
RgbImage GetImage(WireReader& r) {
    RgbImage image;
    image.width = static_cast<int>(r.u32());
    image.height = static_cast<int>(r.u32());
    image.pixels = r.raw(r.u32());
    if (image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3)
        throw PanelError("the worker process sent a frame whose size does not match its pixels");
    return image;
}

// Nothing in the message names a field, so the order here is the format: a change needs the same
// change in GetOutline. This holds for each Put and Get pair below.
void PutOutline(WireWriter& w, const GaugeOutline& outline) {
    w.text(outline.name);
    w.u32(static_cast<uint32_t>(outline.width));
    w.u32(static_cast<uint32_t>(outline.height));
    w.u32(static_cast<uint32_t>(outline.variables.size()));
    for (uint32_t v : outline.variables) w.u32(v);
    w.u32(static_cast<uint32_t>(outline.failureCodes.size()));
    for (uint32_t c : outline.failureCodes) w.u32(c);
    w.u32(outline.hasNeedle);
}
GaugeOutline GetOutline(WireReader& r) {
    GaugeOutline outline;
    outline.name = r.text();
    outline.width = static_cast<int>(r.u32());
    outline.height = static_cast<int>(r.u32());
    // The count is read once, in the loop's initialiser. Nothing is reserved from it, so a garbled
    // count ends in take's exception when the bytes run out, not in one huge allocation.
    for (uint32_t n = r.u32(); n > 0; --n) outline.variables.push_back(r.u32());
    for (uint32_t n = r.u32(); n > 0; --n) outline.failureCodes.push_back(r.u32());
    outline.hasNeedle = r.u32() != 0;
    return outline;
}

void PutReadings(WireWriter& w, const std::vector<ElementReading>& readings) {
    w.u32(static_cast<uint32_t>(readings.size()));
    for (const ElementReading& e : readings) {
        w.text(e.element);
        w.u32(e.kind);
        w.f64(e.value);
        w.u32(e.failureAction);
    }
}
std::vector<ElementReading> GetReadings(WireReader& r) {
    std::vector<ElementReading> readings;
    for (uint32_t n = r.u32(); n > 0; --n) {
        ElementReading e;
        e.element = r.text();
        e.kind = r.u32();
        e.value = r.f64();
        e.failureAction = r.u32();
        readings.push_back(std::move(e));
    }
    return readings;
}

void PutTrace(WireWriter& w, const std::vector<TracedCall>& calls) {
    w.u32(static_cast<uint32_t>(calls.size()));
    for (const TracedCall& c : calls) {
        w.u32(c.entry);
        w.text(c.name);
        w.u32(static_cast<uint32_t>(c.args.size()));
        for (uint32_t a : c.args) w.u32(a);
        w.u32(c.result);
        w.u32(c.depth);
        // An optional takes two words, present or not, so a missing variable (0, 0) stays distinct
        // from variable 0 (1, 0).
        w.u32(c.variable.has_value());
        w.u32(c.variable.value_or(0));
    }
}
std::vector<TracedCall> GetTrace(WireReader& r) {
    std::vector<TracedCall> calls;
    for (uint32_t n = r.u32(); n > 0; --n) {
        TracedCall c;
        c.entry = r.u32();
        c.name = r.text();
        for (uint32_t k = r.u32(); k > 0; --k) c.args.push_back(r.u32());
        c.result = r.u32();
        c.depth = r.u32();
        const bool hasVariable = r.u32() != 0;
        // Read even when the flag is clear, else the filler word would be taken for the next
        // call's entry.
        const uint32_t variable = r.u32();
        if (hasVariable) c.variable = variable;
        calls.push_back(std::move(c));
    }
    return calls;
}

void PutTexts(WireWriter& w, const std::vector<std::string>& texts) {
    w.u32(static_cast<uint32_t>(texts.size()));
    for (const std::string& t : texts) w.text(t);
}
std::vector<std::string> GetTexts(WireReader& r) {
    std::vector<std::string> texts;
    for (uint32_t n = r.u32(); n > 0; --n) texts.push_back(r.text());
    return texts;
}

void PutFrameChanges(WireWriter& w, const FrameChanges& changes) {
    w.u32(static_cast<uint32_t>(changes.sets.size()));
    for (const auto& [variable, value] : changes.sets) {
        w.u32(variable);
        w.f64(value);
    }
    w.u32(static_cast<uint32_t>(changes.failures.size()));
    for (const auto& [code, active] : changes.failures) {
        w.u32(code);
        w.u32(active);
    }
}
FrameChanges GetFrameChanges(WireReader& r) {
    FrameChanges changes;
    for (uint32_t n = r.u32(); n > 0; --n) {
        // Read in its own statement: C++ does not fix the order in which a call's arguments are
        // evaluated, and the variable comes before its value on the wire.
        const uint32_t variable = r.u32();
        changes.sets.emplace_back(variable, r.f64());
    }
    for (uint32_t n = r.u32(); n > 0; --n) {
        const uint32_t code = r.u32();
        changes.failures.emplace_back(code, r.u32() != 0);
    }
    return changes;
}

// The error goes first because it decides the shape: a failed frame carries no image or readings,
// but still its trace, update count and warnings. Shared pixels are written here, before the
// message can be sent, and must stay untouched until GetFrameResult has copied them.
void PutFrameResult(WireWriter& w, const FrameResult& result, uint8_t* pixels, size_t room) {
    w.text(result.error);
    if (result.error.empty()) {
        const bool shared = pixels && result.image.pixels.size() <= room;
        w.u32(shared ? 1 : 0);
        // No byte count is sent in this form. The reader works it out as width * height * 3, so
        // the pixels must have exactly that size.
        if (shared) {
            w.u32(static_cast<uint32_t>(result.image.width));
            w.u32(static_cast<uint32_t>(result.image.height));
            std::memcpy(pixels, result.image.pixels.data(), result.image.pixels.size());
        } else {
            PutImage(w, result.image);
        }
        PutReadings(w, result.readings);
    }
    PutTrace(w, result.trace);
    w.u32(result.updateCalls);
    PutTexts(w, result.warnings);
}
FrameResult GetFrameResult(WireReader& r, const uint8_t* pixels, size_t room) {
    FrameResult result;
    result.error = r.text();
    if (result.error.empty()) {
        if (r.u32() == 1) {
            const uint32_t width = r.u32(), height = r.u32();
            // Worked out in 64 bits: 40000 x 40000 x 3 is 4,800,000,000, which in 32 bits would
            // wrap to 505,032,704 and could pass a check against the room.
            const uint64_t size = uint64_t(width) * height * 3;
            if (!pixels || size > room) throw PanelError("the worker process sent a frame larger than the room shared for it");
            result.image.width = static_cast<int>(width);
            result.image.height = static_cast<int>(height);
            // Copies the pixels out, so the result does not change when the shared room is next
            // written.
            result.image.pixels.assign(pixels, pixels + size);
        } else {
            result.image = GetImage(r);
        }
        result.readings = GetReadings(r);
    }
    result.trace = GetTrace(r);
    result.updateCalls = r.u32();
    result.warnings = GetTexts(r);
    return result;
}

void PutTraceBatch(WireWriter& w, const TraceBatch& batch) {
    w.u32(batch.first);
    w.u32(batch.count);
    w.u32(static_cast<uint32_t>(batch.sets.size()));
    for (const ScheduledSet& set : batch.sets) {
        w.u32(set.update);
        w.u32(set.variable);
        w.f64(set.value);
    }
}
TraceBatch GetTraceBatch(WireReader& r) {
    TraceBatch batch;
    batch.first = r.u32();
    batch.count = r.u32();
    for (uint32_t n = r.u32(); n > 0; --n) {
        ScheduledSet set;
        set.update = r.u32();
        set.variable = r.u32();
        set.value = r.f64();
        batch.sets.push_back(set);
    }
    return batch;
}

// Unlike a frame, a batch sends its lines and done count even when there is an error. Lines in
// shared memory leave only their length in the message.
void PutTraceBatchResult(WireWriter& w, const TraceBatchResult& result, char* shared, size_t room) {
    const bool inShared = shared && result.lines.size() <= room;
    w.u32(inShared);
    if (inShared) {
        std::memcpy(shared, result.lines.data(), result.lines.size());
        w.u32(static_cast<uint32_t>(result.lines.size()));
    } else {
        w.text(result.lines);
    }
    w.u32(result.done);
    w.text(result.error);
}
// Fields are assigned as they are read, so an exception part way leaves the earlier ones already
// replaced.
void GetTraceBatchResult(WireReader& r, const char* shared, size_t room, TraceBatchResult& result) {
    if (r.u32()) {
        const uint32_t size = r.u32();
        if (!shared || size > room) throw PanelError("the worker process sent a garbled message");
        result.lines.assign(shared, size);
    } else {
        result.lines = r.text();
    }
    result.done = r.u32();
    result.error = r.text();
}

bool WriteMessage(void* pipe, const std::vector<uint8_t>& message) {
    const uint32_t size = static_cast<uint32_t>(message.size());
    // Length and message are joined in one buffer, so a single WriteAll sends both. A 5-byte
    // message goes out as 9 bytes.
    std::vector<uint8_t> framed(reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size + 1));
    framed.insert(framed.end(), message.begin(), message.end());
    return WriteAll(static_cast<HANDLE>(pipe), framed.data(), framed.size());
}

bool ReadMessage(void* pipe, std::vector<uint8_t>& message) {
    uint32_t size = 0;
    if (!ReadAll(static_cast<HANDLE>(pipe), reinterpret_cast<uint8_t*>(&size), sizeof size)) return false;
    // Zero is refused because even the smallest message has its tag byte. The upper limit is
    // tested before the resize, so a garbled length cannot demand up to 4 GB. Exactly MaxMessage
    // is still accepted.
    if (size == 0 || size > MaxMessage) return false;
    message.resize(size);
    return ReadAll(static_cast<HANDLE>(pipe), message.data(), size);
}

}  // namespace panel::worker
