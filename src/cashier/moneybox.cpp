/*
 * Guards the money boxes at the keyboard and reads scanned numbers out of typed text. A key filter
 * works out the text a digit would produce and swallows the key when that text has a third
 * decimal; other keys pass on. Separately, a run of digits is cut into the goods numbers it may
 * end with.
 */
#include "cashier/moneybox.h"
#include "cashier/payment.h"
#include "ui/dialogs.h"
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

namespace MoneyBox {

namespace {
// Grids are numbered from 1001 and their goods from grid * 1000 + 1.
constexpr int kShortestGoodsNumber = 7;

bool allDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The box's text once the typed characters replace its selection.
QString afterTyping(const QLineEdit* box, const QString& typed)
{
    QString t = box->text();
    int at = box->cursorPosition();
    // A selection is replaced, so its digits do not count: typing 9 over the selected 25 of 1.25
    // gives 1.9.
    if (box->hasSelectedText()) {
        at = box->selectionStart();
        t.remove(at, box->selectedText().size());
    }
    return t.insert(at, typed);
}

class CentsFilter : public QObject {
public:
    CentsFilter(QLineEdit* box, const QString& label) : QObject(box), m_label(label) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* box = static_cast<QLineEdit*>(watched);
        if (box->isReadOnly() || !allDigits(key->text()) || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        const QString t = afterTyping(box, key->text());
        const int point = t.indexOf(u'.');
        if (point < 0 || t.size() - point - 1 <= 2)
            return false;
        QString problem;
        // Called only for its message; the sign is allowed so that a box holding -1.25 gets the
        // message on decimals, not the one on negatives.
        Payment::readAmount(t, m_label, &problem, true);
        Dialogs::get().info(problem);
        return true;
    }

private:
    QString m_label;
};
} // namespace

void keepToCents(QLineEdit* box, const QString& label) { new CentsFilter(box, label); }

QList<qint64> scannedNumbers(const QString& text)
{
    const QString t = text.trimmed();
    QList<qint64> out;
    if (!allDigits(t))
        return out;
    // 51001001 gives itself, then 1001001; the next tail has six digits and ends the loop. A run
    // too big for qint64 is skipped, and its shorter tails are still tried.
    for (int from = 0; from + kShortestGoodsNumber <= t.size(); ++from) {
        bool ok = false;
        const qint64 n = t.mid(from).toLongLong(&ok);
        if (ok && t.at(from) != u'0')
            out << n;
    }
    return out;
}

} // namespace MoneyBox
