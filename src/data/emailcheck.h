#pragma once
#include <QString>

// The shop's e-mail address check, used wherever an address is entered.
bool isValidEmail(const QString& address);
