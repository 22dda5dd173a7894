#pragma once
// Small builders shared by the scheme and style editors' forms. Every control gets
// its designed name as its object name, so it can be found by name.

#include "EditStyleSpinEdit.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A whole-number spin field of range min..max and at most maxLength characters.
inline TRVSpinEdit* NewSpinEdit(QWidget* parent, const char* name, int min, int max, int maxLength)
{
    auto* spin = Named(new TRVSpinEdit(parent), name);
    spin->SetRange(min, max);
    spin->SetMaxLength(maxLength);
    return spin;
}

// A drop-down list (no typing) of the given entries, none selected.
inline QComboBox* NewDropDownList(QWidget* parent, const char* name, const QStringList& entries)
{
    auto* list = Named(new QComboBox(parent), name);
    list->addItems(entries);
    list->setCurrentIndex(-1);
    return list;
}

// A label with an access key that moves the focus to buddy.
inline QLabel* NewLabel(QWidget* parent, const QString& text, QWidget* buddy = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

// A caption with an access key at (row, column) and its control to the right of it.
inline void AddLabelled(QGridLayout* grid, int row, int column, const QString& caption, QWidget* control)
{
    grid->addWidget(NewLabel(grid->parentWidget(), caption, control), row, column);
    grid->addWidget(control, row, column + 1);
}

// The editors' form font: Tahoma, 8 points.
inline QFont EditorFormFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    return font;
}

struct TDialogButtons {
    QPushButton* apply;
    QPushButton* ok;
    QPushButton* cancel;
};

// Lays the dialog out as its pages above a row of Apply (left), OK (the default
// button) and Cancel; the caller connects them.
inline TDialogButtons AddDialogButtons(QDialog& dialog, QWidget* pages)
{
    const TDialogButtons b = {Named(new QPushButton(QStringLiteral("Apply"), &dialog), "btnApply"),
                              Named(new QPushButton(QStringLiteral("OK"), &dialog), "btnOK"),
                              Named(new QPushButton(QStringLiteral("Cancel"), &dialog), "btnCancel")};
    b.ok->setDefault(true);
    b.apply->setAutoDefault(false);
    b.cancel->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(b.apply);
    row->addStretch();
    row->addWidget(b.ok);
    row->addWidget(b.cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(pages);
    layout->addLayout(row);
    return b;
}
