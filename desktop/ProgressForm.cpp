#include "desktop/ProgressForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QtGlobal>

TfrmProgress::TfrmProgress(QWidget* parent)
    : QWidget(parent, kProgressWindowFlags)
{
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral(" "));
    setFixedSize(233, 97);

    lblProgress = new QLabel(this);
    lblProgress->setGeometry(16, 16, 209, 17);
    lblProgress->setTextFormat(Qt::PlainText);

    prbProgress = new QProgressBar(this);
    prbProgress->setGeometry(16, 32, 209, 17);
    prbProgress->setRange(0, 100);
    prbProgress->setTextVisible(false);

    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setGeometry(80, 64, 81, 25);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmProgress::btnCancelClick);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - rect().center());
    }
}

void TfrmProgress::StartProgress(const QString& caption)
{
    setWindowTitle(QLatin1Char(' ') + caption);
    lblProgress->clear();
    prbProgress->setValue(0);
    FPercent = 0;
    btnCancel->setEnabled(true);
    FCancelTag = 0;
    if (!isVisible()) {
        // A window shown while a modal dialog is open (the style editor's Apply
        // re-converts) must still take the Cancel click; Qt would block it.
        setWindowModality(QApplication::activeModalWidget() ? Qt::ApplicationModal : Qt::NonModal);
        show();
    }
    raise();
    QCoreApplication::processEvents();
}

void TfrmProgress::UpdateProgress(const QString& message, int percent, bool& cancel)
{
    if (lblProgress->text() != message || FPercent != percent) {
        lblProgress->setText(message);
        FPercent = percent;
        prbProgress->setValue(qBound(0, percent, 100));
        QCoreApplication::processEvents();
    }
    // Read after the events: a press handled just now already counts.
    cancel = FCancelTag > 0;
}

void TfrmProgress::StopProgress()
{
    hide();
    FCancelTag = 0;
    QCoreApplication::processEvents();
}

void TfrmProgress::closeEvent(QCloseEvent* event)
{
    // Window managers that draw a close button anyway: Cancel is the way to stop,
    // and the window goes when its command ends.
    event->ignore();
}

void TfrmProgress::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    qApp->installEventFilter(this);
}

void TfrmProgress::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

bool TfrmProgress::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && watched != this && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->isWindow() && !QApplication::activeModalWidget())
        raise();
    return QWidget::eventFilter(watched, event);
}

void TfrmProgress::btnCancelClick()
{
    btnCancel->setEnabled(false);
    FCancelTag = 1;
}
