#pragma once
// Helpers of the scheme and style editor tests: a receiver that records the posted
// messages, finding a window's controls by name, user input on them, and running
// the modal style editor with a scripted user.

#include "desktop/AppMessages.h"
#include "desktop/EditStyle.h"
#include "engine/scheme/BookScheme.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

// Records WM_APPLYSCHEME and WM_APPLYSTYLE as the receiver sees them when it
// handles them: the code, the address and a copy of the object at that moment.
class TMessageRecorder : public QObject {
public:
    struct SchemeMessage {
        TApplySchemeCode code;
        const TBookScheme* address;
        TBookScheme scheme;
    };
    struct StyleMessage {
        const TStyleParamsItem* address;
        TStyleParamsItem style;
    };
    std::vector<SchemeMessage> schemes;
    std::vector<StyleMessage> styles;
    // Runs while a style message is handled, after it is recorded.
    std::function<void(const TStyleParamsItem&)> onStyle;

    bool event(QEvent* e) override
    {
        if (e->type() == WM_APPLYSCHEME) {
            const auto* m = static_cast<TApplySchemeEvent*>(e);
            schemes.push_back({m->code(), m->scheme(), *m->scheme()});
            return true;
        }
        if (e->type() == WM_APPLYSTYLE) {
            const auto* m = static_cast<TApplyStyleEvent*>(e);
            styles.push_back({m->style(), *m->style()});
            if (onStyle)
                onStyle(*m->style());
            return true;
        }
        return QObject::event(e);
    }
};

// Delivers the events posted so far.
inline void DeliverPosted()
{
    QCoreApplication::sendPostedEvents();
}

// The control of that name in window (not in a window opened from it).
template <class T>
T* Control(QWidget& window, const char* name)
{
    for (T* c : window.findChildren<T*>(QString::fromLatin1(name)))
        if (c->window() == &window)
            return c;
    ADD_FAILURE() << "no control " << name;
    return nullptr;
}

// The user picks an entry of a list: the click handler runs.
inline void Choose(QComboBox* list, int index)
{
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// The user types text into a control, character by character.
inline void TypeText(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
}

// The user selects a spin field's text and types over it (an empty text clears it).
inline void TypeOver(QAbstractSpinBox* spin, const QString& text)
{
    spin->selectAll();
    if (text.isEmpty()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(spin, &press);
    }
    TypeText(spin, text);
}

// Runs EditStyle with user acting once the dialog is up; a dialog user leaves
// open is cancelled, so a failed check never hangs the test.
inline bool RunEditStyle(TfrmEditStyle& dialog, TStyleParamsItem& style,
                         const std::function<void(TfrmEditStyle&)>& user)
{
    QTimer::singleShot(0, &dialog, [&dialog, user] {
        user(dialog);
        if (dialog.isVisible())
            dialog.reject();
    });
    return dialog.EditStyle(style);
}

inline void PressOK(TfrmEditStyle& dialog)
{
    Control<QAbstractButton>(dialog, "btnOK")->click();
}
