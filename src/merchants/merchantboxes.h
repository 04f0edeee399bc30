#pragma once
#include "merchants/hirerules.h"
#include <QObject>
#include <optional>

class QLineEdit;
class QWidget;

// The merchant boxes of a window that works for one merchant at a time:
// number, name and ID card. The number is looked up when its box holds five
// characters, the name on every change (the whole text, exactly). A merchant
// found either way fills the other boxes without looking them up again, the
// focus moves on to `next` and found() is emitted. An unknown number is
// refused with a message; an unknown name is not, it may still be typed.
class MerchantBoxes : public QObject {
    Q_OBJECT
public:
    // Owned by `number`.
    MerchantBoxes(QLineEdit* number, QLineEdit* name, QLineEdit* idCard, QWidget* next);

    // Fills or empties the three boxes without starting a lookup.
    void fill(const HireRules::MerchantInfo& m);
    // Fills them with the stored merchant of this number (the number alone
    // when the store has none or cannot be read), so a row click that names
    // a merchant shows his name too.
    void show(Db& db, qint64 merchant);
    void clear();
    // The number box as a merchant number: one to five digits, blanks around
    // allowed. Nothing for any other text ("000033" is nobody's number).
    std::optional<qint64> number() const;
    // The same reading of any text.
    static std::optional<qint64> numberIn(const QString& text);

    // A store that fails in a merchant lookup ends the program.
    static void lookupFailed();

    // The merchant of a number box holding five characters, for the list
    // windows: an unknown number is refused with a message and the focus
    // goes back to the box; a store that cannot be read is reported. Nothing
    // in those cases and when the box holds another number of characters.
    static std::optional<HireRules::MerchantInfo> typedMerchant(Db& db, QLineEdit* box);

signals:
    void found(qint64 merchant);

private:
    void lookUpNumber(const QString& text);
    void lookUpName(const QString& text);
    void chosen(const HireRules::MerchantInfo& m);

    QLineEdit* m_number;
    QLineEdit* m_name;
    QLineEdit* m_idCard;
    QWidget* m_next;
};
