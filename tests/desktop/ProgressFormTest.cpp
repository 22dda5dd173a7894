// The progress window: what it shows, when it lets events through, and Cancel.

#include "DesktopTestSupport.h"
#include "desktop/ProgressForm.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(ProgressForm, StartResetsShowsAndLetsEventsThrough)
{
    TfrmProgress form;
    EventProbe probe;
    probe.Post();
    form.StartProgress(QStringLiteral("book.fb2"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" book.fb2"));
    EXPECT_EQ(probe.seen, 1);

    bool cancel = false;
    form.UpdateProgress(QStringLiteral("Converting..."), 40, cancel);
    form.btnCancel->click();
    // Again on a shown window: everything goes back, the window stays.
    form.StartProgress(QStringLiteral("other.fb2"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" other.fb2"));
    EXPECT_TRUE(form.lblProgress->text().isEmpty());
    EXPECT_EQ(form.prbProgress->value(), 0);
    EXPECT_TRUE(form.btnCancel->isEnabled());
    EXPECT_FALSE(form.CancelRequested());

    form.StopProgress();
    EXPECT_FALSE(form.isVisible());
}

TEST(ProgressForm, EventsGoThroughOnlyWhenTheDisplayChanges)
{
    TfrmProgress form;
    form.StartProgress(QStringLiteral("book.fb2"));
    EventProbe probe;
    bool cancel = true;

    // The first report of a step always redraws: the label was emptied.
    probe.Post();
    form.UpdateProgress(QStringLiteral("Loading..."), 0, cancel);
    EXPECT_EQ(probe.seen, 1);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(form.lblProgress->text(), QStringLiteral("Loading..."));

    probe.Post();
    form.UpdateProgress(QStringLiteral("Loading..."), 0, cancel);
    EXPECT_EQ(probe.seen, 1);

    form.UpdateProgress(QStringLiteral("Loading..."), 100, cancel);
    EXPECT_EQ(probe.seen, 2);
    EXPECT_EQ(form.prbProgress->value(), 100);

    // A count past its total: the bar stays full and a repeat is still quiet.
    form.UpdateProgress(QStringLiteral("Converting..."), 130, cancel);
    EXPECT_EQ(form.prbProgress->value(), 100);
    probe.Post();
    form.UpdateProgress(QStringLiteral("Converting..."), 130, cancel);
    EXPECT_EQ(probe.seen, 2);
}

TEST(ProgressForm, CancelIsAnsweredFromTheReportThatHandlesThePress)
{
    TfrmProgress form;
    form.StartProgress(QStringLiteral("book.fb2"));
    bool cancel = false;
    form.UpdateProgress(QStringLiteral("Converting..."), 10, cancel);

    // The press waits in the queue while the bar does not move.
    QMetaObject::invokeMethod(form.btnCancel, &QPushButton::click, Qt::QueuedConnection);
    form.UpdateProgress(QStringLiteral("Converting..."), 10, cancel);
    EXPECT_FALSE(cancel);
    form.UpdateProgress(QStringLiteral("Converting..."), 11, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_FALSE(form.btnCancel->isEnabled());

    // Every further report of the command, changed or not, answers Cancel.
    for (int percent : {11, 50, 100}) {
        cancel = false;
        form.UpdateProgress(QStringLiteral("Format pages..."), percent, cancel);
        EXPECT_TRUE(cancel);
    }

    form.StopProgress();
    EXPECT_FALSE(form.CancelRequested());
    form.StartProgress(QStringLiteral("book.fb2"));
    form.UpdateProgress(QStringLiteral("Loading..."), 0, cancel);
    EXPECT_FALSE(cancel);
}


// The style editor is modal; a re-conversion it starts must still be cancellable.
TEST(ProgressForm, StaysUsableWhileAModalDialogIsOpen)
{
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    TfrmProgress form;
    form.StartProgress(QStringLiteral("book.fb2"));
    EXPECT_EQ(QApplication::activeModalWidget(), &form);
    form.StopProgress();
    dialog.hide();

    form.StartProgress(QStringLiteral("book.fb2"));
    EXPECT_EQ(form.windowModality(), Qt::NonModal);
    form.StopProgress();
}

TEST(ProgressForm, OnlyATitleAndCancelIsTheWayToStop)
{
    TfrmProgress progress;
    const Qt::WindowFlags flags = progress.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint));
    for (const Qt::WindowType button : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                        Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint,
                                        Qt::WindowContextHelpButtonHint})
        EXPECT_FALSE(flags.testFlag(button)) << button;

    // A close request from the window manager does not take the window away mid-command.
    progress.StartProgress(QStringLiteral("book.fb2"));
    EXPECT_FALSE(progress.close());
    EXPECT_TRUE(progress.isVisible());
    bool cancel = false;
    progress.UpdateProgress(QStringLiteral("Converting..."), 10, cancel);
    EXPECT_FALSE(cancel);
    progress.StopProgress();
    EXPECT_FALSE(progress.isVisible());
}

} // namespace
