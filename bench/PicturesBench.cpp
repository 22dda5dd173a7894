// Picture scaling and reduction at the sizes a book's pictures and cover take.
// Goals: at least 40 million input pixels per second for Lanczos3 1200 x 1600 ->
// 600 x 800, and 40 million pixels per second for Stucki reduction of 600 x 800.
// Books whose pictures cost more than their size suggests: a picture shown thousands
// of times must cost memory once, and pictures that declare far more pixels than
// their bytes can hold must be refused at once, before any is decoded.

#include "BenchMemory.h"
#include "engine/book/FictionBook2.h"
#include "engine/facade/QuillConvertor.h"
#include "engine/pictures/ReduceColors.h"
#include "engine/pictures/Resample.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <zlib.h>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Smooth shapes with noise, like a scanned picture: neither flat nor pure noise.
TBitmap Photo(int width, int height)
{
    TBitmap b(width, height, pf24bit);
    std::mt19937 random(42);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int noise = int(random() % 24);
            row[3 * x] = uint8_t((x * 255 / width + noise) & 0xFF);
            row[3 * x + 1] = uint8_t(((x + y) * 255 / (width + height) + noise) & 0xFF);
            row[3 * x + 2] = uint8_t((y * 255 / height + noise) & 0xFF);
        }
    }
    return b;
}

void Lanczos3(benchmark::State& state, int srcW, int srcH, int dstW, int dstH)
{
    TBitmap src = Photo(srcW, srcH);
    const TResampleFilter& f = ResampleFilters[kLanczos3Filter];
    for (auto _ : state) {
        TBitmap dst(dstW, dstH, pf24bit);
        ResampleBitmap(src, dst, f.Kernel, f.Support);
        benchmark::DoNotOptimize(dst.ScanLine(0));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(srcW) * srcH);
}

void BM_Lanczos3Halve(benchmark::State& state)
{
    Lanczos3(state, 1200, 1600, 600, 800);
}
BENCHMARK(BM_Lanczos3Halve)->Unit(benchmark::kMillisecond);

void BM_Lanczos3Double(benchmark::State& state)
{
    Lanczos3(state, 300, 400, 600, 800);
}
BENCHMARK(BM_Lanczos3Double)->Unit(benchmark::kMillisecond);

// The cover of a real book, fitted into 600 x 800 in colour; empty without the books.
TBitmap RealCover()
{
    QFile file(QStringLiteral(QUILL_TESTDATA_DIR "/05_tolstoy_anna_karenina_excerpt_cover.cp1251.fb2"));
    TFictionBook2 book;
    TBitmap cover;
    if (file.open(QIODevice::ReadOnly)) {
        book.LoadFromStream(file);
        book.GetCoverImage(cover, 600, 800, true, 0);
    }
    return cover;
}

void Stucki(benchmark::State& state, TBitmap src, TReductionMode mode)
{
    if (src.Empty()) {
        state.SkipWithError("the shared books are not available");
        return;
    }
    for (auto _ : state) {
        TBitmap out = ReduceColors(src, mode, TDitherKind::dkStucki);
        benchmark::DoNotOptimize(out.ScanLine(0));
    }
    state.SetItemsProcessed(state.iterations() * src.Width() * src.Height());
}

// Colour noise on smooth shapes: nearly every pixel asks a new cell of the lookup.
void BM_StuckiGray4(benchmark::State& state)
{
    Stucki(state, Photo(600, 800), TReductionMode::rdGray4);
}
BENCHMARK(BM_StuckiGray4)->Unit(benchmark::kMillisecond);

void BM_StuckiMonochrome(benchmark::State& state)
{
    Stucki(state, Photo(600, 800), TReductionMode::rdMonochrome);
}
BENCHMARK(BM_StuckiMonochrome)->Unit(benchmark::kMillisecond);

void BM_StuckiGray4RealCover(benchmark::State& state)
{
    Stucki(state, RealCover(), TReductionMode::rdGray4);
}
BENCHMARK(BM_StuckiGray4RealCover)->Unit(benchmark::kMillisecond);

} // namespace

// ---- Books whose pictures cost more than their bytes suggest ------------------------

namespace {

QByteArray PictureBook(const QByteArray& bodyText, const QByteArray& binaries)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><FictionBook "
           "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
           "<description><title-info><book-title>Pictures</book-title></title-info></description><body>" +
           bodyText + "</body>" + binaries + "</FictionBook>";
}

QByteArray PngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk;
    const auto be32 = [&chunk](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk += char((v >> shift) & 0xFF);
    };
    be32(uint32_t(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    return chunk;
}

// An 8-bit RGB PNG header declaring width x height, then an IDAT chunk with the data.
QByteArray PngWithData(uint32_t width, uint32_t height, const QByteArray& idat)
{
    QByteArray ihdr;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr += char((v >> shift) & 0xFF);
    ihdr += QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", idat) +
           PngChunk("IEND", QByteArray());
}

// A black RGB PNG, compressed as hard as zlib can: about 345 pixels a byte.
QByteArray ZeroPng(int width, int height)
{
    z_stream z{};
    deflateInit(&z, 9);
    const QByteArray row(qsizetype(width) * 3 + 1, '\0');
    QByteArray out;
    std::vector<char> buffer(1 << 16);
    for (int y = 0; y <= height; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = y < height ? uInt(row.size()) : 0;
        const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            out.append(buffer.data(), qsizetype(buffer.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return PngWithData(uint32_t(width), uint32_t(height), out);
}

// Loads and converts the book with the scheme; reports time, peak memory, pages and
// whether it was refused.
void ConvertPictureBook(benchmark::State& state, const QByteArray& book, const TBookScheme& scheme)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pictures.fb2"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(book) != book.size()) {
        state.SkipWithError("cannot write the book");
        return;
    }
    file.close();
    TQuillConvertor convertor;
    long peak = 0;
    bool refused = false;
    for (auto _ : state) {
        ResetPeakMemory();
        convertor.Scheme.Assign(scheme);
        convertor.LoadBook(path);
        try {
            convertor.Convert();
        } catch (const std::exception& e) {
            refused = true;
            state.SetLabel(std::string(e.what()).substr(0, 60));
        }
        peak = std::max(peak, StatusKb("VmHWM:"));
    }
    state.counters["book_KB"] = double(book.size()) / 1024.0;
    state.counters["pages"] = double(convertor.PageCount);
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["peak_MB"] = double(peak) / 1024.0;
}

// Arguments: how many times the book shows one 1 x 1 picture, enlarged as a block to the
// page (four greys), and the page's side (0: 600 x 800).
void BM_OnePixelPictureShownManyTimes(benchmark::State& state)
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QByteArray text;
    for (int i = 0; i < state.range(0); ++i)
        text += "<section><p>Picture</p><image l:href=\"#p\"/></section>";
    TBookScheme scheme;
    scheme.EnlargeImages = true;
    scheme.BookColors = 2;
    if (state.range(1) > 0)
        scheme.PageWidth = scheme.PageHeight = int(state.range(1));
    ConvertPictureBook(state, PictureBook(text, "<binary id=\"p\" content-type=\"image/png\">" + png.toBase64() +
                                                   "</binary>"),
                       scheme);
}
BENCHMARK(BM_OnePixelPictureShownManyTimes)
    ->Args({250, 0})
    ->Args({1000, 0})
    ->Args({4000, 0})
    ->Args({400, 4096})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 120 PNGs declaring 10000 x 10000 pixels with 100 bytes of data each (a 20 KB book).
void BM_TruncatedHugePngs(benchmark::State& state)
{
    QByteArray text, binaries;
    const QByteArray data = PngWithData(10000, 10000, QByteArray(100, '\x55')).toBase64();
    for (int i = 0; i < 120; ++i) {
        const QByteArray id = "p" + QByteArray::number(i);
        text += "<section><p>Picture</p><image l:href=\"#" + id + "\"/></section>";
        binaries += "<binary id=\"" + id + "\" content-type=\"image/png\">" + data + "</binary>";
    }
    ConvertPictureBook(state, PictureBook(text, binaries), TBookScheme());
}
BENCHMARK(BM_TruncatedHugePngs)->Unit(benchmark::kMillisecond)->Iterations(1);

// Argument: black 10000 x 10000 PNGs (about 290 KB each) the book shows.
void BM_ZeroFilledHugePngs(benchmark::State& state)
{
    QByteArray text, binaries;
    const QByteArray data = ZeroPng(10000, 10000).toBase64();
    for (int i = 0; i < state.range(0); ++i) {
        const QByteArray id = "p" + QByteArray::number(i);
        text += "<section><p>Picture</p><image l:href=\"#" + id + "\"/></section>";
        binaries += "<binary id=\"" + id + "\" content-type=\"image/png\">" + data + "</binary>";
    }
    ConvertPictureBook(state, PictureBook(text, binaries), TBookScheme());
}
BENCHMARK(BM_ZeroFilledHugePngs)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
