// Saving the pages of TQuillConvertor: each page drawn, turned, packed and compressed
// on a worker thread of its own state, and written in page order on the caller's.
// With one worker there is no thread: the caller draws with the fonts it already holds.

#include "engine/facade/QuillConvertor.h"

#include "engine/facade/MemoryFailure.h"
#include "engine/facade/OrderedWorkers.h"
#include "engine/facade/PagePixels.h"
#include "engine/facade/SaveWorkers.h"
#include "engine/wolf/Lzss.h"
#include "engine/wolf/PixelPacking.h"
#include "engine/wolf/WolfError.h"
#include "platform/Errors.h"

#include <QImage>

#include <algorithm>
#include <memory>

namespace {

struct TPackedPage {
    int Width = 0;
    int Height = 0;
    QByteArray Data;
};

using TPageWorkers = TOrderedWorkers<TPackedPage>;

// Leaves PageBitmap, when it goes, as drawing the pages one by one in PageBitmap left
// it: the last page reached, drawn (turned books) or rendered.
class TLastPageShown {
public:
    TLastPageShown(TQuillConvertor& convertor, bool rotate) : convertor_(convertor), rotate_(rotate) {}
    ~TLastPageShown()
    {
        if (reached_ < 1)
            return;
        try {
            if (rotate_)
                convertor_.DrawPage(reached_);
            else
                convertor_.RenderPage(reached_);
        } catch (...) {
            // Only what the preview shows next; the save's own outcome stands.
        }
    }
    void Reach(int pageNo) { reached_ = pageNo; }

private:
    TQuillConvertor& convertor_;
    bool rotate_;
    int reached_ = 0;
};

} // namespace

void TQuillConvertor::SavePages(QIODevice& file, bool rotate, bool left)
{
    // What each page needs is read here, on this thread; the workers only read the
    // scheme, the heights and the laid-out document, which stay as they are meanwhile.
    const THeadFootValues book{GetBookAuthors(), GetBookTitle(), 0, PageCount};
    const auto bits = uint16_t(Scheme.BookColors);
    const int width = surface_.width();
    const int height = surface_.height();

    // Draws, turns and packs pages: the costly part to set up (fonts) and to hold.
    class TPageDrawer : public TPageWorkers::TWorker {
    public:
        // cache: the fonts to draw with, null for the report's own (its thread only).
        TPageDrawer(const TQuillConvertor& convertor, const THeadFootValues& book, uint16_t bits, bool rotate,
                    bool left, int width, int height, TRVDrawCache* cache)
            : convertor_(convertor), book_(book), bits_(bits), rotate_(rotate), left_(left),
              surface_(width, height, QImage::Format_Grayscale8), cache_(cache)
        {
            // Formatting drew on a surface of this size already: what fails here is memory.
            if (surface_.isNull())
                throw EOutOfMemory(QStringLiteral("Not enough memory to draw the pages."));
        }

        TPackedPage Produce(int pageNo) override
        {
            convertor_.DrawPageOn(surface_, pageNo, book_, cache_);
            const QImage* page = &surface_;
            if (rotate_) {
                RotateGreys(surface_, turned_, left_);
                if (turned_.isNull())
                    throw EOutOfMemory(QStringLiteral("Not enough memory to turn page %1.").arg(pageNo));
                page = &turned_;
            }
            const TGreyRows rows{page->constBits(), size_t(page->bytesPerLine()), page->width(), page->height(),
                                 &GreyPackingLevels(bits_)};
            TPackedPage packed{page->width(), page->height(), QByteArray()};
            if (!PackGreys(rows, bits_, packed.Data))
                RaiseWolfError(QStringLiteral("Bad input image!"));
            return packed;
        }

    private:
        const TQuillConvertor& convertor_;
        const THeadFootValues& book_;
        const uint16_t bits_;
        const bool rotate_;
        const bool left_;
        QImage surface_;
        QImage turned_;
        TRVDrawCache* const cache_;
    };

    // A drawer with fonts of its own, for a worker thread.
    class TWorkerDrawer : public TPageWorkers::TWorker {
    public:
        TWorkerDrawer(const TQuillConvertor& convertor, const THeadFootValues& book, uint16_t bits, bool rotate,
                      bool left, int width, int height)
            : drawer_(convertor, book, bits, rotate, left, width, height, &cache_)
        {
        }
        TPackedPage Produce(int pageNo) override { return drawer_.Produce(pageNo); }

    private:
        TRVDrawCache cache_;
        TPageDrawer drawer_;
    };

    // Compresses packed pages in place.
    class TPageCompressor : public TPageWorkers::TFinisher {
    public:
        explicit TPageCompressor(TLzssEncoder& encoder) : encoder_(encoder) {}
        void Finish(int, TPackedPage& page) override
        {
            QByteArray compressed;
            EncodePacked(encoder_, page.Data, compressed);
            compressed.squeeze(); // it waits for its turn: without the spare room
            page.Data = std::move(compressed);
        }

    private:
        TLzssEncoder& encoder_;
    };

    // A compressor with an encoder of its own, for a worker thread.
    class TWorkerCompressor : public TPageWorkers::TFinisher {
    public:
        void Finish(int pageNo, TPackedPage& page) override { compressor_.Finish(pageNo, page); }

    private:
        TLzssEncoder encoder_;
        TPageCompressor compressor_{encoder_};
    };

    TLastPageShown shown(*this, rotate);
    const auto write = [&](int pageNo, const TPackedPage& page) {
        Writer.WritePackedPage(file, page.Width, page.Height, bits, page.Data);
        DoProgress(pageNo);
    };
    const int workers = std::min(CapSaveWorkers(SaveWorkerCount(), width, height), PageCount);
    if (workers <= 1) {
        // No thread to start: the fonts this thread holds and the program's compressor.
        TPageDrawer drawer(*this, book, bits, rotate, left, width, height, nullptr);
        TPageCompressor compressor(ProgramLzssEncoder());
        for (int i = 1; i <= PageCount; ++i) {
            shown.Reach(i);
            TPackedPage page = drawer.Produce(i);
            compressor.Finish(i, page);
            write(i, page);
        }
        return;
    }
    // Drawing is the smaller part of a page's work (a quarter at 2 bits, about a third
    // at 1 bit, where compressing costs least) but the one with costly state: each
    // drawing thread loads its own fonts. So a third of the threads draw, and all
    // compress. Two pages a worker in flight keep every thread busy while the writer
    // waits for the next page in order.
    TPageWorkers pages(
        PageCount, workers, (workers + 2) / 3, 2 * workers,
        [&] { return std::make_unique<TWorkerDrawer>(*this, book, bits, rotate, left, width, height); },
        [] { return std::make_unique<TWorkerCompressor>(); });
    for (int i = 1; i <= PageCount; ++i) {
        shown.Reach(i);
        write(i, pages.Take());
    }
}
