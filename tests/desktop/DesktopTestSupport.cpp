/*
 * Sets up the desktop program for window tests. SmallBook writes an FB2 text of five sections,
 * with an optional cover image. DesktopApp points the program folder at a temporary directory and
 * writes the scheme files and optional settings before building the modules and then the windows.
 * It also replaces the windows' error reporting and file-open prompt with hooks the tests control.
 * Shutdown tears the two down in reverse order. WhenModal and EventProbe work through the Qt event
 * loop.
 */
#include "DesktopTestSupport.h"

#include "common/TestSupport.h"
#include "desktop/MainForm.h"
#include "desktop/PreviewForm.h"
#include "engine/facade/QuillConvertor.h"
#include "engine/scheme/BookScheme.h"
#include "platform/ProgramDir.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QTimer>

namespace {

// A private event type that only Post sends and only event counts.
constexpr QEvent::Type kProbeEvent = QEvent::Type(QEvent::User + 50);

QByteArray CoverPng()
{
    return FlatPngBase64(120, 160, 0x808080);
}

} // namespace

QByteArray SmallBook(const BookOptions& o)
{
    QString paras;
    for (int i = 0; i < o.paragraphs; ++i)
        paras += QStringLiteral("<p>Paragraph %1 of a small book that fills a few pages with plain "
                                "words, so that the preview has somewhere to go.</p>")
                     .arg(i);
    QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
        "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info>"
        "<author><first-name>Ann</first-name><last-name>Writer</last-name></author>"
        "<book-title>Desktop Book</book-title>");
    if (o.cover)
        text += QStringLiteral("<coverpage><image l:href=\"#cover.png\"/></coverpage>");
    text += QStringLiteral("</title-info></description><body>");
    for (int s = 1; s <= 5; ++s)
        text += QStringLiteral("<section><title><p>Part %1</p></title>%2</section>").arg(s).arg(paras);
    text += QStringLiteral("</body>");
    if (o.cover)
        text += QStringLiteral("<binary id=\"cover.png\" content-type=\"image/png\">%1</binary>")
                    .arg(QString::fromLatin1(CoverPng()));
    text += QStringLiteral("</FictionBook>");
    return text.toUtf8();
}

DesktopApp::DesktopApp(const std::vector<std::pair<QString, int>>& schemes, const QByteArray& settings)
{
    // Set before the schemes are saved and the modules and windows are built.
    SetProgramDir(dir.path());
    for (const auto& [name, marginLeft] : schemes) {
        TBookScheme scheme;
        scheme.MarginLeft = marginLeft;
        scheme.SaveToFile(name);
    }
    // A default-constructed QByteArray is null, so by default no settings file is written. An
    // empty but non-null array writes an empty file.
    if (!settings.isNull())
        WriteFileBytes(Path(QStringLiteral("Quillane.ini")), settings);
    modules.emplace();
    windows.emplace(Path(QStringLiteral("Quillane")));
    TfrmMain& main = windows->Main();
    main.ReportError = [this](const QString& message) { errors << message; };
    // The preview window reports into the same list.
    windows->Preview().ReportError = main.ReportError;
    main.AskOpenFileName = [this] {
        ++openDialogs;
        // Each prompt is counted and returns the path from OpenBook once. std::exchange clears it,
        // so a later prompt gets an empty string.
        return std::exchange(nextOpen_, QString());
    };
}

DesktopApp::~DesktopApp()
{
    // Resetting an empty optional does nothing, so a Shutdown already called is harmless here.
    Shutdown();
}

void DesktopApp::Shutdown()
{
    windows.reset();
    modules.reset();
}

QString DesktopApp::WriteBook(const QString& name, const BookOptions& options) const
{
    const QString path = Path(name);
    WriteFileBytes(path, SmallBook(options));
    return path;
}

void DesktopApp::OpenBook(const QString& path)
{
    nextOpen_ = path;
    windows->Main().actOpenFB2->trigger();
}

void DesktopApp::WatchProgress(std::function<void(const QString&, int)> before)
{
    // The current handler is kept and called after `before`. A second call wraps the first, so its
    // `before` runs first. Only the inner handler receives `cancel`.
    TConvertProgressEvent inner = QuillConvertor->OnProgress;
    QuillConvertor->OnProgress = [inner, before](const QString& text, int percent, bool& cancel) {
        before(text, percent);
        if (inner)
            inner(text, percent, cancel);
    };
}

void WhenModal(std::function<void()> action)
{
    // A zero timer fires on the next event loop pass, which is the dialog's own loop when a modal
    // dialog opens straight after.
    QTimer::singleShot(0, std::move(action));
}

void EventProbe::Post()
{
    QCoreApplication::postEvent(this, new QEvent(kProbeEvent));
}

bool EventProbe::event(QEvent* e)
{
    if (e->type() != kProbeEvent)
        return QObject::event(e);
    ++seen;
    return true;
}
