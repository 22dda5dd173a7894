#pragma once
// What the batch program's tests share: a window on a temporary program folder with
// its own converter, small generated books, answers for modal dialogs, and the log
// as values.

#include "batch/MainWindow.h"
#include "engine/facade/QuillConvertor.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

class QWidget;

// A small valid FB2 book with the given number of sections, each a page or more.
QByteArray SmallBook(const QString& title, int sections = 2);

// Answers the modal dialogs that come up, in order: each answer is run on the next
// visible modal widget. Message boxes are answered by the caption of a button (or
// "<Escape>"); their texts are recorded. A dialog nobody expected fails the test and
// is rejected, so a test never hangs on it.
class TModalAnswerer : public QObject {
public:
    TModalAnswerer();
    ~TModalAnswerer() override;

    void AnswerBox(const QString& caption);
    void Answer(std::function<void(QWidget*)> action);

    QStringList Questions;      // the text of every message box answered
    QStringList Titles;         // their window titles
    QList<QStringList> Buttons; // their button captions, left to right
    int Pending() const { return int(answers_.size()); }

private:
    void Poll();

    QTimer timer_;
    std::deque<std::function<void(QWidget*)>> answers_;
};

struct LogLine {
    QString text;
    int kind;
    bool operator==(const LogLine&) const = default;
};
void PrintTo(const LogLine& line, std::ostream* os);
// Readable failure messages for texts and lists of them.
void PrintTo(const QString& text, std::ostream* os);

// A test with ProgramDir in a temporary folder, fresh settings and one converter.
class BatchWindowTest : public testing::Test {
protected:
    BatchWindowTest();
    ~BatchWindowTest() override;

    // The folder of this test (with a trailing '/').
    QString Dir() const { return dir_.path() + u'/'; }
    // Writes a file into the test folder (creating subfolders) and gives its path.
    QString WriteFile(const QString& name, const QByteArray& bytes);
    QString WriteBook(const QString& name, int sections = 2);
    // A scheme file with its BookParams section, so it is listed.
    void WriteScheme(const QString& name, int pageWidth = 600);
    // The settings file's text.
    QString SettingsFile() const;

    TfrmMain& CreateWindow();
    void DestroyWindow();
    template <class T>
    T* Control(const char* name) const
    {
        T* control = window_->findChild<T*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    void AddFiles(const QStringList& paths);
    void UseFolder(const QString& folder);
    void SetOverrideMode(int index);
    // Clicks the start button; returns when the batch is over.
    void Start();
    std::vector<LogLine> Log() const;
    // The log lines of one kind.
    QStringList LogOf(int kind) const;

    QTemporaryDir dir_;
    std::optional<TQuillConvertorHolder> holder_;
    std::unique_ptr<TfrmMain> window_;
    TModalAnswerer Answers;
};
