/*
 * Makes one merchant's statement without a window and turns the result into an exit code. The
 * arguments and, for a mail, the settings are checked first, then the store is read, and the PDF
 * is written or mailed last. Refusals before that last step go through cannotStart, so they share
 * one exit code.
 */
#include "merchants/statementcommand.h"
#include "data/console.h"
#include "data/storeconfig.h"
#include "mail/mailjob.h"
#include "merchants/statementmail.h"
#include "merchants/statementprint.h"

namespace {
int cannotStart(const QString& why)
{
    Console::line(stderr, why);
    return 2;
}

// Text that does not parse gives an invalid date, which validPeriod then refuses.
QDate day(const QString& text) { return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd")); }

int sendMail(const Statement::Sheet& s, const MailJob& job)
{
    QString error;
    const QByteArray pdf = Statement::pdfData(s, &error);
    if (pdf.isEmpty()) {
        Console::line(stderr, error);
        return 1;
    }
    const MailOutcome o = Statement::mail(s, pdf, job);
    Console::line(o.kind == MailOutcome::Sent ? stdout : stderr, outcomeText(o));
    return o.kind == MailOutcome::Sent ? 0 : 1;
}
} // namespace

int runStatementCommand(const StatementRun& run)
{
    const QDate from = day(run.from), to = day(run.to);
    if (!Statement::validPeriod(from, to))
        return cannotStart(QStringLiteral("日期无效: %1 至 %2 (格式 yyyy-MM-dd, 开始不晚于结束)").arg(run.from, run.to));
    // True when both or neither were asked for: --mail with a file gives true == true, no option
    // at all gives false == false.
    if (run.mail == !run.pdfFile.isEmpty())
        return cannotStart(QStringLiteral("请给出 --pdf FILE 或 --mail 之一"));
    MailJob job;
    if (run.mail) {
        const QString problem = fillMailJob(job).problem;
        if (!problem.isEmpty())
            return cannotStart(problem);
    }
    // Declared outside the try block so that the sheet outlives the store handle, which is gone
    // before the PDF is made or mailed.
    std::optional<Statement::Sheet> sheet;
    try {
        auto db = openStore(StoreConfig::load());
        const std::optional<qint64> merchant = Statement::findMerchant(*db, run.merchant);
        if (!merchant)
            return cannotStart(QStringLiteral("没有这个商家: %1").arg(run.merchant));
        sheet = Statement::load(*db, *merchant, from, to);
    } catch (const DbError& e) {
        return cannotStart(e.text());
    }
    if (run.mail)
        return sendMail(*sheet, job);
    QString error;
    if (!Statement::writePdf(*sheet, run.pdfFile, &error)) {
        Console::line(stderr, error);
        return 1;
    }
    Console::line(stdout, QStringLiteral("对账单已保存: %1").arg(run.pdfFile));
    return 0;
}
