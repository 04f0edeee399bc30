#pragma once
#include "mail/dailymail.h"
#include <QString>

// Readying a run of the shop's mails and saying how each mail went, the same
// for the main window, the command line and statements.

// What stops a run from starting: nothing when `problem` is empty.
struct MailJobCheck {
    QString problem;
    bool missingSetting = false; // fixed in the mailbox settings window
};

// Fills the job with the mailbox settings, the shop's name and the mailbox
// password.
MailJobCheck fillMailJob(MailJob& job);

// One merchant's outcome as the shop is told it: sent, no address, a wrong
// address, or the failure followed by the transport's text.
QString outcomeText(const MailOutcome& o);
