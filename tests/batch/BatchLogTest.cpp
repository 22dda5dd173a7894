// The log's lines: tall enough for every font that draws them, fallback fonts for
// Chinese and Japanese included, so nothing is clipped at the bottom.

#include "BatchTestSupport.h"

#include "batch/BatchLog.h"

#include <QCoreApplication>
#include <QGlyphRun>
#include <QListWidget>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

using BatchLogLines = BatchWindowTest;

// The height the fonts that draw text in font need: the largest ascent and descent of
// every font used, fallbacks included.
int NeededHeight(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    qreal ascent = 0;
    qreal descent = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        ascent = std::max(ascent, run.rawFont().ascent());
        descent = std::max(descent, run.rawFont().descent());
    }
    return int(std::ceil(ascent) + std::ceil(descent));
}

TEST_F(BatchLogLines, EachLineIsAsTallAsTheFontsThatDrawIt)
{
    const QStringList texts = {
        QStringLiteral("Loading... 100%"),
        QStringLiteral("Start converting \"/books/jumping quickly.fb2\"..."),
        QStringLiteral("开始转换 \"/书/战争与和平.fb2\"... gjpqy"),
        QStringLiteral("ファイル \"/本/吾輩は猫である.fb2\" を変換しました。"),
        QStringLiteral("Snow \u2603 and \u00c5ngstr\u00f6m"),
    };
    TfrmMain& window = CreateWindow();
    auto* log = Control<QListWidget>("lbxLog");
    // The window's font, and one whose own glyphs are fewer, so more comes from fallbacks.
    for (const QString& family : {log->font().family(), QStringLiteral("Liberation Sans")}) {
        SCOPED_TRACE(family.toStdString());
        QFont font = log->font();
        font.setFamily(family);
        log->setFont(font);
        log->clear();
        for (const QString& text : texts) {
            auto* item = new QListWidgetItem(text);
            item->setData(LogKindRole, int(lkInfo));
            log->addItem(item);
        }
        window.show();
        QCoreApplication::processEvents();
        for (int i = 0; i < log->count(); ++i) {
            SCOPED_TRACE(texts[i].toStdString());
            const int height = log->visualItemRect(log->item(i)).height();
            EXPECT_GE(height, NeededHeight(texts[i], font));
            EXPECT_GE(height, 14);
        }
    }
}

} // namespace
