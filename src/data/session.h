#pragma once
#include <QDateTime>
#include <QString>

// The login of this run: set by a successful login, kept while logged out,
// overwritten by the next login. Read by the status bar, the login log and
// every window that records who did something.
struct Session {
    QString userName; // as typed in the login window
    QString userType; // 用户类型 of the matching users row
    QDateTime loginTime;
    QDateTime logoutTime;

    static Session& current();
};

// The version the splash shows and the upgrade compares.
inline const char* const TessellaVersion = "3.16";

// The account type with full rights. Every other type, "操作员" or anything
// typed into the user-type box, gets the operator's rights: an unknown type
// never unlocks the restricted functions.
inline const char* const AdminType = "系统管理员";
inline const char* const OperatorType = "操作员";

bool hasFullRights(const QString& userType);

// Now, to the whole second: the moments of the login log carry no fractions.
QDateTime nowToSecond();
