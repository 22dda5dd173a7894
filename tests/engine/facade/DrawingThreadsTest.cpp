// Qt's global thread pool is filled once and pinned, so that drawing never needs it
// to make a thread (which a process at its thread limit would be refused).

#include "engine/facade/DrawingThreads.h"
#include "engine/facade/QuillConvertor.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

namespace {

// Threads of this process. Counted, not named: a new thread shows in /proc before it
// takes its name.
size_t ThreadCount()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return size_t(std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
}

// A page as the converter draws it, with glyphs large enough to be blended on the pool.
void DrawLargeText(bool antialiased)
{
    QImage page(1200, 1600, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::TextAntialiasing, antialiased);
    QFont font;
    font.setPixelSize(400);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 1200, 1600), Qt::TextWordWrap, QStringLiteral("WM gq"));
    painter.end();
    QImage blank(page.size(), page.format());
    blank.fill(Qt::white);
    EXPECT_NE(page, blank);
}

TEST(DrawingThreadsTest, ConvertorPinsThePoolsThreadsAndLargeTextDrawsWithThem)
{
    const TQuillConvertor convertor;
    const int started = PrepareDrawingThreads();
    ASSERT_GE(started, 1);
    const QThreadPool& pool = *QThreadPool::globalInstance();
    EXPECT_EQ(pool.expiryTimeout(), -1);
    // Nothing was refused here, so the limit is exactly the threads that run.
    EXPECT_EQ(pool.maxThreadCount(), started);

    // Glyphs this large are blended in pieces on the pool, in both depths, and no
    // thread is made for them (the first drawing warms fonts and caches).
    DrawLargeText(false);
    const size_t threads = ThreadCount();
    for (const bool antialiased : {false, true})
        DrawLargeText(antialiased);
    EXPECT_EQ(ThreadCount(), threads);
    EXPECT_EQ(PrepareDrawingThreads(), started); // once per process
    EXPECT_NO_THROW(CheckDrawingThreads());
}

// Run alone (as CTest runs each test), the pool has threads of its own before the first
// converter: the one that takes the first task still serves, and drawing is not refused.
// Run after the test above, it checks the same again.
TEST(DrawingThreadsTest, APoolUsedBeforeTheFirstConvertorStillServes)
{
    DrawLargeText(true);
    const TQuillConvertor convertor;
    EXPECT_GE(PrepareDrawingThreads(), 1);
    EXPECT_NO_THROW(CheckDrawingThreads());
    EXPECT_GE(QThreadPool::globalInstance()->maxThreadCount(), 1);
    DrawLargeText(false);
}

} // namespace
