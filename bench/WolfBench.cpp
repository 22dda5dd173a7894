// Packing and compressing a realistic 600 x 800 text page, as every page of a book is.
// Bytes processed are the packed rows handed to the compressor; items are pages.
// Then the writer's own part of a save: the sections around pages packed already.
#include "engine/wolf/PixelPacking.h"
#include "engine/wolf/WolfWriter.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

QImage TextPage(bool antialiased)
{
    QImage image(600, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(20);
    font.setStyleStrategy(antialiased ? QFont::PreferAntialias : QFont::NoAntialias);
    painter.setFont(font);
    painter.setRenderHint(QPainter::TextAntialiasing, antialiased);
    painter.setPen(Qt::black);
    const QString words = QStringLiteral(
        "It was the best of times, it was the worst of times, it was the age of wisdom, it was "
        "the age of foolishness, it was the epoch of belief, it was the epoch of incredulity, ");
    QString text;
    for (int i = 0; i < 12; ++i)
        text += words;
    painter.drawText(QRect(40, 30, 520, 720), Qt::TextWordWrap | Qt::AlignJustify, text);
    painter.drawText(QRect(40, 760, 520, 30), Qt::AlignCenter, QStringLiteral("- 17 -"));
    return image;
}

TBitmap PageBitmap(uint16_t bits)
{
    TBitmap bitmap = TBitmap::FromQImage(TextPage(bits == 2));
    bitmap.SetPixelFormat(bits == 1 ? pf1bit : pf4bit);
    return bitmap;
}

void BM_EncodeBitmap(benchmark::State& state)
{
    const uint16_t bits = uint16_t(state.range(0));
    const TBitmap page = PageBitmap(bits);
    QByteArray bytes;
    bytes.reserve(1 << 20);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    size_t compressed = 0;
    for (auto _ : state) {
        buffer.seek(0);
        compressed = EncodeBitmap(buffer, page, bits);
        benchmark::DoNotOptimize(compressed);
    }
    const int64_t packed = int64_t(page.Width()) * page.Height() * bits / 8;
    state.SetBytesProcessed(int64_t(state.iterations()) * packed);
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["compressed"] = double(compressed);
}
BENCHMARK(BM_EncodeBitmap)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A book of War and Peace's size: 3,000 compressed pages of 8 KiB and a heading on
// every tenth, written into memory, so that only the writer's work is timed.
void BM_WriteWolfSections(benchmark::State& state)
{
    const int pageCount = 3000;
    const QByteArray page(8192, '\x5a');
    QByteArray bytes;
    bytes.reserve(qsizetype(pageCount) * (page.size() + 200) + (1 << 20));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    TWolfWriter writer;
    for (auto _ : state) {
        buffer.seek(0);
        writer.Reset();
        writer.Description().SetValue(0, "War and Peace");
        for (int i = 0; i < pageCount / 10; ++i)
            writer.TOCList().AddItem(uint8_t(1 + i / 10 % 255), uint8_t(i % 10), 0, "Chapter", i * 10);
        writer.WriteHeader(buffer);
        writer.WriteDescription(buffer);
        writer.BeginPages(buffer);
        for (int i = 0; i < pageCount; ++i)
            writer.WritePackedPage(buffer, 600, 800, 1, page);
        writer.EndPages(buffer);
        writer.WriteTOC(buffer);
        writer.WritePageTable(buffer);
        writer.WriteHeader(buffer);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * pageCount);
}
BENCHMARK(BM_WriteWolfSections)->Unit(benchmark::kMillisecond);

} // namespace
