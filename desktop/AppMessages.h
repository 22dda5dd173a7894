#pragma once
// The two private messages the desktop windows post to each other: the scheme
// editor hands its scheme to the main window, the style editor its style to the
// scheme editor. Both are posted (QCoreApplication::postEvent), never sent, and
// carry a pointer to an object that belongs to the posting window and lives as
// long as that window; the receiver reads it when it handles the event.

#include <QEvent>

class TBookScheme;
class TStyleParamsItem;

constexpr QEvent::Type WM_APPLYSCHEME = QEvent::Type(QEvent::User + 5);
constexpr QEvent::Type WM_APPLYSTYLE = QEvent::Type(QEvent::User + 6);

// What the scheme editor asks of the main window.
enum class TApplySchemeCode : int { Apply = 0, OK = 1, Cancel = 2 };

class TApplySchemeEvent : public QEvent {
public:
    TApplySchemeEvent(const TBookScheme* scheme, TApplySchemeCode code)
        : QEvent(WM_APPLYSCHEME), FScheme(scheme), FCode(code) {}

    // The scheme editor's own scheme (not owned).
    const TBookScheme* scheme() const { return FScheme; }
    TApplySchemeCode code() const { return FCode; }

private:
    const TBookScheme* FScheme;
    TApplySchemeCode FCode;
};

class TApplyStyleEvent : public QEvent {
public:
    explicit TApplyStyleEvent(const TStyleParamsItem* style)
        : QEvent(WM_APPLYSTYLE), FStyle(style) {}

    // The style editor's working copy (not owned).
    const TStyleParamsItem* style() const { return FStyle; }

private:
    const TStyleParamsItem* FStyle;
};
