#pragma once
// How the desktop program reports the errors of its commands: a message box with
// the error icon, titled with the application title. Nothing passes through Qt's
// event loop: every handler runs its work through RunCommand.

#include <QString>

#include <functional>

class QWidget;

// Ends a command silently (a cancelled open or save dialog).
class EAbort {};

// Shows one error text to the user.
using TErrorReporter = std::function<void(const QString& message)>;

// The message as the box shows it: a full stop is appended when the last character
// has a greater code than the full stop, so "User break!" keeps its own ending.
QString ErrorBoxText(const QString& message);

// The message box itself, titled with the application name.
void ShowErrorBox(QWidget* parent, const QString& message);

// Runs a command and hands any error it raises to report (EAbort: nothing).
void RunCommand(const TErrorReporter& report, const std::function<void()>& command);
