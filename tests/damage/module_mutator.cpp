// module_mutator.cpp - the damage, placed by reading just enough of the PE headers to find the
// header words, the resource directory and the record sections.
#include "module_mutator.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Mutate reads the module's layout, draws where and how to damage it, and returns the changed
// bytes with a description. Bit flips and truncation happen in Mutate itself; the three word kinds
// choose a Span of file offsets for SetWord, which overwrites one word with a value from
// NastyWord. All draws come from one seeded sequence, so adding or reordering a draw changes the
// copies that existing seeds give.
struct Span {
    size_t at, size;
};

// A read that would pass the end gives 0, so Read can probe the headers without checking each
// offset.
uint32_t Word(const std::string& b, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::string Hex(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

// What little of the layout the damage needs: where the headers end, the sections' stored bytes
// and whether they hold code, resources or relocations, the image base and size, the resource
// directory's stored bytes.
struct Layout {
    size_t headersEnd = 0;
    uint32_t imageBase = 0, sizeOfImage = 0;
    std::vector<Span> recordSections;  // stored bytes of data sections other than .rsrc and .reloc
    Span resources{0, 0};
};

// Follows the 32-bit PE layout. If the PE header does not fit in the file the Layout stays empty,
// and SetWord then falls back to the whole file.
Layout Read(const std::string& b) {
    Layout l;
    const uint32_t pe = Word(b, 0x3C);
    if (pe + 24 > b.size()) return l;
    // The field is 16 bits wide; the cast drops the upper half, which belongs to the next field.
    const uint16_t sections = static_cast<uint16_t>(Word(b, pe + 6));
    const uint16_t optionalSize = static_cast<uint16_t>(Word(b, pe + 20));
    const size_t optional = pe + 24, table = optional + optionalSize;
    l.imageBase = Word(b, optional + 28);
    l.sizeOfImage = Word(b, optional + 56);
    // With pe at 128, an optional header of 224 bytes and 4 sections, the table starts at 376 and
    // the headers end at 536.
    l.headersEnd = table + 40 * sections;
    const uint32_t resourceRva = Word(b, optional + 96 + 8 * 2), resourceSize = Word(b, optional + 96 + 8 * 2 + 4);
    for (uint16_t i = 0; i < sections && table + 40 * (i + 1) <= b.size(); ++i) {
        const size_t s = table + 40 * i;
        const std::string name(b.data() + s, strnlen(b.data() + s, 8));
        const uint32_t va = Word(b, s + 12), rawSize = Word(b, s + 16), raw = Word(b, s + 20);
        const uint32_t flags = Word(b, s + 36);
        if (raw >= b.size()) continue;
        const size_t stored = std::min<size_t>(rawSize, b.size() - raw);
        if (resourceRva >= va && resourceRva < va + rawSize) {
            // Turns the directory's address into a file offset: 0x5010 in a section at 0x5000
            // stored from 0x3000 gives 0x3010.
            const size_t at = raw + (resourceRva - va);
            if (at < b.size()) l.resources = {at, std::min<size_t>(resourceSize, b.size() - at)};
        }
        // The flag marks executable sections. A section with under 4 stored bytes has no room for
        // a word.
        if (!(flags & 0x20000000u) && name != ".rsrc" && name != ".reloc" && stored >= 4)
            l.recordSections.push_back({raw, stored});
    }
    return l;
}

// A word's new value: 0, -1, huge, an address inside the image, or any.
uint32_t NastyWord(std::mt19937& rng, const Layout& l) {
    switch (rng() % 7) {
        case 0: return 0;
        case 1: return 0xFFFFFFFFu;
        case 2: return 0x7FFFFFFFu;
        case 3: return 0x80000000u;
        case 4: return 0x00010000u + rng() % 0x10000;
        case 5: return l.imageBase + (l.sizeOfImage ? rng() % l.sizeOfImage : 0);
        default: return rng();
    }
}

Mutant SetWord(Damage kind, std::string bytes, Span span, std::mt19937& rng, const Layout& l) {
    // A span too small for a word, as when no resource directory was found, becomes the whole
    // file, which must itself hold at least 4 bytes.
    if (span.size < 4) span = {0, bytes.size()};
    // Subtracting 3 keeps the drawn word inside the span. Rounding down can then move it up to 3
    // bytes before an unaligned start: a span at 0x102 with draw 1 gives 0x103, then 0x100.
    const size_t at = (span.at + rng() % (span.size - 3)) & ~size_t{3};
    const uint32_t value = NastyWord(rng, l);
    const std::string was = Hex(Word(bytes, at));
    std::memcpy(&bytes[at], &value, 4);
    return {kind, std::move(bytes), "word at " + Hex(at) + " (was " + was + ") set to " + Hex(value)};
}

}  // namespace

const char* DamageName(Damage kind) {
    switch (kind) {
        case Damage::BitFlips: return "bit flips";
        case Damage::Truncation: return "truncation";
        case Damage::HeaderWord: return "header word";
        case Damage::ResourceDirectoryWord: return "resource directory word";
        case Damage::RecordWord: return "record word";
    }
    return "?";
}

Mutant Mutate(const std::string& module, Damage kind, uint32_t seed) {
    std::mt19937 rng(seed);
    const Layout layout = Read(module);
    std::string bytes = module;
    switch (kind) {
        case Damage::BitFlips: {
            std::string what;
            for (unsigned n = 1 + rng() % 8; n > 0; --n) {
                // Bit 8005 is bit 5 of byte 1000, listed as 1000.5. A bit drawn twice flips back.
                const size_t bit = rng() % (bytes.size() * 8);
                bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
                what += (what.empty() ? "bits " : ", ") + std::to_string(bit / 8) + "." + std::to_string(bit % 8);
            }
            return {kind, std::move(bytes), what + " flipped"};
        }
        case Damage::Truncation: {
            // About half the cuts land in the headers or at most 63 bytes past their end; the rest
            // land anywhere in the file.
            const size_t keep = rng() % 2 ? rng() % (layout.headersEnd + 64) : rng() % bytes.size();
            bytes.resize(std::min(keep, bytes.size()));
            // Built before the return, whose braces move bytes out first.
            std::string what = "cut to " + std::to_string(bytes.size()) + " bytes";
            return {kind, std::move(bytes), std::move(what)};
        }
        case Damage::HeaderWord:
            return SetWord(kind, std::move(bytes), {0, std::min(layout.headersEnd, bytes.size())}, rng, layout);
        case Damage::ResourceDirectoryWord:
            // The directory's tables come first; most damage that matters falls in them.
            return SetWord(kind, std::move(bytes), {layout.resources.at, std::min<size_t>(layout.resources.size, 512)},
                           rng, layout);
        case Damage::RecordWord: {
            const Span section =
                layout.recordSections.empty() ? Span{0, bytes.size()} : layout.recordSections[rng() % layout.recordSections.size()];
            return SetWord(kind, std::move(bytes), section, rng, layout);
        }
    }
    return {kind, std::move(bytes), "unchanged"};
}
