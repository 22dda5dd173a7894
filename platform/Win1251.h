#pragma once
// Strict conversions between Unicode text and Windows-1251 bytes, the 8-bit text
// of Wolf files, scheme templates and contents names.

#include <QByteArray>
#include <QString>

// Fails with EConvertError "Unicode code point $%x has no equivalent in Windows-1251"
// on the first UTF-16 unit that has no byte; nothing is substituted.
QByteArray UniToWin1251(const QString& text);

// Every byte has a character (0x98 is U+0098); never fails.
QString Win1251ToUni(const QByteArray& data);
