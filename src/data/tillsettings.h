#pragma once
#include <QString>
#include <QStringList>

// What a till knows of itself from tessella.ini in the shop folder:
//   [till]    terminal=前台1            the terminal's name (default: the host name)
//   [payment] methods=现金,微信,支付宝,银行卡
// A method added to the list needs no code: it is offered at the till,
// stored with the payments and totalled in the closing and the overview.
namespace TillSettings {

// The one method that takes more than its share and gives change.
inline const QString Cash = QStringLiteral("现金");
// The choice at the till of paying by several methods at once.
inline const QString Split = QStringLiteral("组合");
// Method names are stored in at most this many characters.
constexpr int kMethodLength = 20;

QString terminalName();
// The methods in the order the till offers them, cash always first; names
// are trimmed, empty, repeated or too long ones and 组合 dropped.
QStringList methods();
// The methods of a settings text as methods() reads them.
QStringList methodsOf(const QString& setting);

} // namespace TillSettings
