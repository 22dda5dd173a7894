#include "batch/ConfirmBox.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

QString ConfirmButtonCaption(TConfirmButton button)
{
    switch (button) {
    case TConfirmButton::Yes:
        return QStringLiteral("&Yes");
    case TConfirmButton::No:
        return QStringLiteral("&No");
    case TConfirmButton::Cancel:
        return QStringLiteral("Cancel");
    case TConfirmButton::NoToAll:
        return QStringLiteral("N&o to All");
    case TConfirmButton::YesToAll:
        return QStringLiteral("Yes to &All");
    case TConfirmButton::Ok:
        return QStringLiteral("OK");
    }
    return {};
}

TConfirmButton ConfirmBox(const QString& text, std::initializer_list<TConfirmButton> buttons)
{
    // No parent: centred on the screen, modal for the whole program.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text);
    box.setTextFormat(Qt::PlainText);
    std::vector<std::pair<QPushButton*, TConfirmButton>> added;
    QPushButton* defaultButton = nullptr;
    QPushButton* escapeButton = nullptr;
    for (const TConfirmButton b : buttons) {
        // One role for all: the button box keeps buttons of one role in the order
        // they were added, whatever the platform's usual order of roles.
        QPushButton* button = box.addButton(ConfirmButtonCaption(b), QMessageBox::ActionRole);
        added.emplace_back(button, b);
        if (b == TConfirmButton::Ok || (b == TConfirmButton::Yes && !defaultButton))
            defaultButton = button;
        if (b == TConfirmButton::Cancel)
            escapeButton = button;
    }
    if (defaultButton)
        box.setDefaultButton(defaultButton);
    if (escapeButton)
        box.setEscapeButton(escapeButton);
    box.exec();
    for (const auto& [button, answer] : added)
        if (box.clickedButton() == button)
            return answer;
    return TConfirmButton::Cancel;
}
