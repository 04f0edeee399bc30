#include "merchants/statementcommand.h"
#include "data/printersettings.h"
#include "data/storeconfig.h"
#include "mail/mailpassword.h"
#include "merchants/statementmail.h"
#include "merchants/statementprint.h"
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {
void line(FILE* f, const QString& s)
{
    std::fputs(s.toUtf8().constData(), f);
    std::fputc('\n', f);
}

int cannotStart(const QString& why)
{
    line(stderr, why);
    return 2;
}

QDate day(const QString& text) { return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd")); }

// The daily mail's settings and password, or why there are none.
QString mailJob(MailJob& job)
{
    job.settings = MailSettings::read();
    job.shopName = PrinterSettings::read().corp;
    if (job.settings.id.trimmed().isEmpty())
        return QStringLiteral("请设置您的邮箱,然后重新发送邮件！");
    const MailPassword::Found pw = MailPassword::read(job.settings);
    if (!pw.error.isEmpty())
        return pw.error;
    job.password = pw.password;
    if (startProblem(job) != MailStartProblem::None)
        return QStringLiteral("请设置您的邮箱登录密码,然后重新发送邮件！");
    return {};
}

int sendMail(const Statement::Sheet& s, const MailJob& job)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(Statement::pdfName(s));
    QString error;
    if (!Statement::writePdf(s, file, &error)) {
        line(stderr, error);
        return 1;
    }
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const MailOutcome o = Statement::mail(s, f.readAll(), job);
    line(o.kind == MailOutcome::Sent ? stdout : stderr, Statement::outcomeText(o));
    return o.kind == MailOutcome::Sent ? 0 : 1;
}
} // namespace

int runStatementCommand(const StatementRun& run)
{
    const QDate from = day(run.from), to = day(run.to);
    if (!Statement::validPeriod(from, to))
        return cannotStart(QStringLiteral("日期无效: %1 至 %2 (格式 yyyy-MM-dd, 开始不晚于结束)").arg(run.from, run.to));
    if (run.mail == !run.pdfFile.isEmpty())
        return cannotStart(QStringLiteral("请给出 --pdf FILE 或 --mail 之一"));
    MailJob job;
    if (run.mail) {
        const QString problem = mailJob(job);
        if (!problem.isEmpty())
            return cannotStart(problem);
    }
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
        line(stderr, error);
        return 1;
    }
    line(stdout, QStringLiteral("对账单已保存: %1").arg(run.pdfFile));
    return 0;
}
