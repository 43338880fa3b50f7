// worker_wire.h - what passes between panelsim and its worker process over a pipe.
//
// A message is a 32-bit little-endian length, then that many bytes: a one-byte tag and its
// fields (words little-endian, doubles as their 8 bytes, strings and lists length first).
// Frames travel as their raw RGB bytes. Both ends are the same program, so the layout needs no
// version: a worker is always the panelsim that started it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "worker/gauge_answers.h"

namespace panel::worker {

// What the parent asks.
enum class WorkerRequest : uint8_t {
    Open = 1, Set, Fail, Install, Update, Draw, Release, Outline, Readings, TakeTrace, TakeWarnings,
    Describe, Quit, Frame, TraceUpdates,
};

// How the worker answers. Lost is the worker's last word: it ends right after sending it.
enum class WorkerReply : uint8_t { Done = 1, Error, Lost };

class WireWriter {
public:
    explicit WireWriter(uint8_t tag) { bytes_.push_back(tag); }
    void u32(uint32_t value);
    void f64(double value);
    void text(const std::string& value);
    void raw(const void* data, size_t size);
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Reads a message's fields in order; a read past the end is a PanelError (a garbled message).
class WireReader {
public:
    explicit WireReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    uint8_t tag();
    uint32_t u32();
    double f64();
    std::string text();
    std::vector<uint8_t> raw(size_t size);

private:
    const uint8_t* take(size_t size);
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
};

void PutImage(WireWriter& w, const pictures::RgbImage& image);
pictures::RgbImage GetImage(WireReader& r);
void PutOutline(WireWriter& w, const GaugeOutline& outline);
GaugeOutline GetOutline(WireReader& r);
void PutReadings(WireWriter& w, const std::vector<ElementReading>& readings);
std::vector<ElementReading> GetReadings(WireReader& r);
void PutTrace(WireWriter& w, const std::vector<TracedCall>& calls);
std::vector<TracedCall> GetTrace(WireReader& r);
void PutTexts(WireWriter& w, const std::vector<std::string>& texts);
std::vector<std::string> GetTexts(WireReader& r);
void PutFrameChanges(WireWriter& w, const FrameChanges& changes);
FrameChanges GetFrameChanges(WireReader& r);
// A frame's pixels go to `pixels` (shared with the other process) when they fit in `room`
// bytes, else into the message.
void PutFrameResult(WireWriter& w, const FrameResult& result, uint8_t* pixels = nullptr, size_t room = 0);
FrameResult GetFrameResult(WireReader& r, const uint8_t* pixels = nullptr, size_t room = 0);
void PutTraceBatch(WireWriter& w, const TraceBatch& batch);
TraceBatch GetTraceBatch(WireReader& r);
// The lines go into `shared` (room for `room` bytes) when they fit, else into the message.
void PutTraceBatchResult(WireWriter& w, const TraceBatchResult& result, char* shared, size_t room);
void GetTraceBatchResult(WireReader& r, const char* shared, size_t room, TraceBatchResult& into);

// Whole messages over a pipe handle (a Windows HANDLE). Write: false when the pipe is broken.
// Read: false on a broken pipe or an end before the message's length.
bool WriteMessage(void* pipe, const std::vector<uint8_t>& message);
bool ReadMessage(void* pipe, std::vector<uint8_t>& message);

}  // namespace panel::worker
