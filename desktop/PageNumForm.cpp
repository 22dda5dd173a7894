#include "desktop/PageNumForm.h"

#include "apps/common/WindowPlacement.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace {

// The number of decimal digits of a positive number (1 for anything below 10).
int DecimalDigits(int value)
{
    int digits = 1;
    for (; value >= 10; value /= 10)
        ++digits;
    return digits;
}

// The text as a number not above maximum, or nothing.
std::optional<int> NumberWithin(const QString& text, int maximum)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value > maximum)
        return std::nullopt;
    return value;
}

} // namespace

TfrmPageNum::TfrmPageNum(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Go to page..."));
    setFixedSize(186, 105);

    lblPageNum = new QLabel(this);
    lblPageNum->setGeometry(16, 12, 153, 17);
    edtPageNum = new QLineEdit(this);
    edtPageNum->setGeometry(16, 32, 153, 21);
    edtPageNum->installEventFilter(this);
    edtPageNum->clear();

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setGeometry(16, 68, 75, 25);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setGeometry(96, 68, 75, 25);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmPageNum::Execute(int& page, int maximum, const QWidget* owner)
{
    FMaxPage = maximum;
    lblPageNum->setText(QStringLiteral("Enter page (1..%1):").arg(maximum));
    // Enforced by the key filter: QLineEdit's own limit would cut the text kept
    // from the last use, which must stay as it was.
    FMaxLength = DecimalDigits(maximum);
    edtPageNum->setFocus();
    CenterOverWindow(*this, owner);
    if (exec() != QDialog::Accepted)
        return false;
    const std::optional<int> value = NumberWithin(edtPageNum->text(), maximum);
    if (!value)
        return false;
    page = *value;
    return true;
}

bool TfrmPageNum::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtPageNum && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // The dialog's own keys: OK, Cancel and the way out of the edit.
            return false;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            return false;
        default:
            break;
        }
        // Keys without a character (arrows, Home, End) edit as usual.
        if (key->text().isEmpty())
            return false;
        return !edtPageNumKeyPress(key->text());
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmPageNum::edtPageNumKeyPress(const QString& typed) const
{
    if (typed == QStringLiteral("\b"))
        return true;
    if (typed.size() != 1 || typed[0] < QLatin1Char('0') || typed[0] > QLatin1Char('9'))
        return false;
    const QString text = edtPageNum->text();
    const int start = edtPageNum->hasSelectedText() ? edtPageNum->selectionStart()
                                                    : edtPageNum->cursorPosition();
    const int length = edtPageNum->hasSelectedText() ? edtPageNum->selectedText().size() : 0;
    const QString result = text.left(start) + typed + text.mid(start + length);
    return result.size() <= FMaxLength && NumberWithin(result, FMaxPage).has_value();
}
