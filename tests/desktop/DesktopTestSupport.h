#pragma once
// What the window tests share: the program's modules and windows in a temporary
// program folder, a small book, and ways to answer modal dialogs and watch events.

#include "apps/common/AppModules.h"
#include "desktop/AppWindows.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct BookOptions {
    bool cover = true;
    int paragraphs = 40; // per section; five sections
};

// An FB2 book by "Ann Writer" titled "Desktop Book".
QByteArray SmallBook(const BookOptions& options = {});

// The modules and windows of the desktop program, started in a temporary program
// folder (schemes, settings) that also holds the books. Errors the windows report
// are collected instead of shown.
class DesktopApp {
public:
    // schemes: scheme files to create first, by name and left margin.
    explicit DesktopApp(const std::vector<std::pair<QString, int>>& schemes = {},
                        const QByteArray& settings = QByteArray());
    ~DesktopApp();

    // Ends the program's windows (the settings are written) and modules.
    void Shutdown();

    QString Path(const QString& name) const { return dir.filePath(name); }
    QString WriteBook(const QString& name, const BookOptions& options = {}) const;
    // Opens the book through the window's "1.Open FB2" command.
    void OpenBook(const QString& path);
    // Wraps the converter's progress handler: before calls each report first.
    void WatchProgress(std::function<void(const QString& text, int percent)> before);

    QTemporaryDir dir;
    QStringList errors;
    int openDialogs = 0;
    std::optional<TAppModules> modules;
    std::optional<TAppWindows> windows;

private:
    QString nextOpen_;
};

// Runs action once the next modal loop has started (answers a modal dialog).
void WhenModal(std::function<void()> action);

// Counts the probe events it receives; posts them to see whether events were let through.
class EventProbe : public QObject {
public:
    void Post();
    int seen = 0;

protected:
    bool event(QEvent* e) override;
};
