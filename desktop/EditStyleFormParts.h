#pragma once
// Small builders shared by the scheme and style editors' forms. Every control gets
// its designed name as its object name, so it can be found by name.

#include "EditStyleSpinEdit.h"

#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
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

// The editors' form font: Tahoma, 8 points.
inline QFont EditorFormFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    return font;
}
