// The page compressor alone over real pages: 50 pages spread over War and Peace, drawn
// once and packed at 1 and 2 bits per pixel as a save packs them, then compressed one
// after the other by one encoder. Items are pages, bytes the packed input.
//
// QUILL_LZSS_DUMP=dir also writes the packed pages there (pages1.bin, pages2.bin: per
// page a 32-bit little-endian length, then the bytes) for runs outside the engine.
#include "engine/facade/PagePixels.h"
#include "engine/facade/QuillConvertor.h"
#include "engine/wolf/Lzss.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kPages = 50;

using Page = std::vector<uint8_t>;

// Greys from the blue of a pf24bit page, packed with the save's level tables: eight
// pixels to a byte (1 = black) at 1 bit, four at 2 bits (first pixel in the top bits).
Page Pack(const TBitmap& page, int bits)
{
    const std::array<uint8_t, 256>& levels = GreyPackingLevels(bits);
    const int perByte = 8 / bits;
    const int w = page.Width() / perByte * perByte;
    Page out;
    out.reserve(size_t(w / perByte) * size_t(page.Height()));
    for (int y = 0; y < page.Height(); ++y) {
        const uint8_t* s = page.ScanLine(y);
        for (int x = 0; x < w; x += perByte) {
            unsigned byte = 0;
            for (int k = 0; k < perByte; ++k)
                byte = (byte << bits) | levels[s[3 * (x + k)]];
            out.push_back(uint8_t(byte));
        }
    }
    return out;
}

struct PageSets {
    std::vector<Page> bits1, bits2;
    bool loaded = false;
};

void Dump(const std::vector<Page>& pages, const std::string& path)
{
    std::ofstream file(path, std::ios::binary);
    for (const Page& page : pages) {
        const uint32_t n = uint32_t(page.size());
        const uint8_t length[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        file.write(reinterpret_cast<const char*>(length), 4);
        file.write(reinterpret_cast<const char*>(page.data()), std::streamsize(page.size()));
    }
}

const PageSets& Pages()
{
    static const PageSets sets = [] {
        PageSets s;
        const QString path = QStringLiteral(QUILL_TESTDATA_DIR "/01_tolstoy_war_and_peace_book1.utf8.fb2");
        if (!QFile::exists(path))
            return s;
        TQuillConvertor convertor;
        convertor.Scheme.BookColors = 2;
        convertor.LoadBook(path);
        convertor.Convert();
        const int step = std::max(1, convertor.PageCount / kPages);
        for (int n = 1; n <= convertor.PageCount && int(s.bits2.size()) < kPages; n += step) {
            convertor.DrawPage(n);
            s.bits1.push_back(Pack(convertor.PageBitmap, 1));
            s.bits2.push_back(Pack(convertor.PageBitmap, 2));
        }
        s.loaded = !s.bits2.empty();
        if (const char* dir = std::getenv("QUILL_LZSS_DUMP")) {
            Dump(s.bits1, std::string(dir) + "/pages1.bin");
            Dump(s.bits2, std::string(dir) + "/pages2.bin");
        }
        return s;
    }();
    return sets;
}

// Arg: bits per pixel.
void BM_LzssPages(benchmark::State& state)
{
    const PageSets& sets = Pages();
    if (!sets.loaded) {
        state.SkipWithError("shared test data not available");
        return;
    }
    const std::vector<Page>& pages = state.range(0) == 1 ? sets.bits1 : sets.bits2;
    TLzssEncoder encoder;
    encoder.Init();
    const Page* current = nullptr;
    size_t offset = 0;
    size_t compressed = 0;
    const TLZSSReadProc read = [&current, &offset](uint8_t* buffer) {
        const size_t n = std::min(current->size() - offset, size_t(kLZSSBufferSize));
        std::memcpy(buffer, current->data() + offset, n);
        offset += n;
        return int(n);
    };
    const TLZSSWriteProc write = [&compressed](const uint8_t*, int count) {
        compressed += size_t(count);
        return count;
    };
    int64_t input = 0;
    for (auto _ : state) {
        compressed = 0;
        for (const Page& page : pages) {
            current = &page;
            offset = 0;
            encoder.Encode(read, write);
            input += int64_t(page.size());
        }
        benchmark::DoNotOptimize(compressed);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pages.size()));
    state.SetBytesProcessed(input);
    state.counters["ratio"] = double(compressed) / double(input / int64_t(state.iterations()));
}
BENCHMARK(BM_LzssPages)->ArgName("bits")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
