/*
 * Formats error texts for the message box and runs commands so that their exceptions reach a
 * reporter instead of Qt's event loop.
 */
#include "desktop/ErrorBox.h"

#include "platform/Errors.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <exception>
#include <new>

QString ErrorBoxText(const QString& message)
{
    // "Disk full" ends in 'l', above '.', so it gains a full stop; "Done." is left as it is.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void ShowErrorBox(QWidget* parent, const QString& message)
{
    QMessageBox::critical(parent, QCoreApplication::applicationName(), ErrorBoxText(message));
}

void RunCommand(const TErrorReporter& report, const std::function<void()>& command)
{
    // EAbort is caught first and reported nowhere; bad_alloc comes before std::exception so it
    // gets its own text.
    try {
        command();
    } catch (const EAbort&) {
    } catch (const EQuillError& e) {
        report(e.message());
    } catch (const std::bad_alloc&) {
        report(QStringLiteral("Out of memory"));
    } catch (const std::exception& e) {
        report(QString::fromLocal8Bit(e.what()));
    }
}
