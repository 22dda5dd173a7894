#pragma once
// The program's questions: a modal box titled "Confirm" with a question icon and the
// given buttons from left to right.

#include <QString>

#include <initializer_list>

enum class TConfirmButton { Yes, No, Cancel, NoToAll, YesToAll, Ok };

// The button's caption, with '&' before its access key.
QString ConfirmButtonCaption(TConfirmButton button);

// Asks text (shown as plain text) and returns the button pressed. "OK" is the default
// button when offered, else "&Yes"; Escape and closing the box answer Cancel (offer
// it among the buttons).
TConfirmButton ConfirmBox(const QString& text, std::initializer_list<TConfirmButton> buttons);
