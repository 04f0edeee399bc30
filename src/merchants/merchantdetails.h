#pragma once
#include "merchants/merchantrules.h"
#include <array>
#include <utility>

class QLineEdit;
class QPlainTextEdit;

// The detail boxes of a merchant window, checked alike wherever a merchant
// is stored: registration and maintenance.
struct MerchantDetails {
    QLineEdit* name = nullptr;
    QLineEdit* idCard = nullptr;
    QLineEdit* tel = nullptr;
    QLineEdit* mobile = nullptr;
    QLineEdit* postalCode = nullptr;
    QLineEdit* address = nullptr;
    QLineEdit* email = nullptr;
    QPlainTextEdit* memo = nullptr;

    // Caps each box above its column's width, so that neither a long paste
    // nor blanks around the text are cut off unseen: check() holds the
    // trimmed text to the width.
    void capToColumns() const;
    // The boxes' texts, trimmed, under the merchant number `id`.
    MerchantRules::Merchant read(qint64 id) const;
    void fill(const MerchantRules::Merchant& m) const;
    void clear() const;
    // Name given, e-mail address and ID card valid, then every box's key
    // rule and column width. The first refusal is shown as a warning and
    // puts the focus on its box; false then.
    bool check() const;

private:
    // Each one-line box with the width of its column.
    std::array<std::pair<QLineEdit*, int>, 7> columns() const;
    bool fitsColumns() const;
};
