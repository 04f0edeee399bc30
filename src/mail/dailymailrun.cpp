#include "mail/dailymailrun.h"
#include "data/db.h"
#include "mail/dailymail.h"
#include "mail/mailjob.h"
#include "ui/dialogs.h"
#include <QEventLoop>
#include <QStringList>
#include <QThread>
#include <memory>

namespace {
const QString kTip = QStringLiteral("提示");

// The settings and password of the run; false, after the message (and the
// settings window when a setting is missing), when the run cannot start.
bool prepare(MailJob& job, const DailyMailHooks& hooks)
{
    const MailJobCheck check = fillMailJob(job);
    if (check.problem.isEmpty())
        return true;
    Dialogs::get().notice(kTip, check.problem);
    if (check.missingSetting)
        hooks.openSettings();
    return false;
}

void tell(const MailOutcome& o)
{
    switch (o.kind) {
    case MailOutcome::Sent:
        break;
    case MailOutcome::Failed: // the transport's text on a line of its own
        Dialogs::get().failure(QStringLiteral("发送失败"),
                               QStringLiteral("给") + o.name + QStringLiteral("发送邮件失败!\r") + o.error + QLatin1Char(' '));
        break;
    default:
        Dialogs::get().notice(kTip, outcomeText(o));
        break;
    }
}

// Sends on a worker thread and runs the caller's event loop meanwhile. Status
// texts are posted to this thread; an outcome waits until its message is
// answered, as the run always did.
std::vector<MailOutcome> sendAside(const std::vector<MerchantDay>& days, const MailJob& job,
                                   const DailyMailHooks& hooks)
{
    QObject here; // queued calls to it run on this thread
    MailRunObserver observer;
    observer.status = [&here, &hooks](const QString& s) {
        QMetaObject::invokeMethod(&here, [&hooks, s] { hooks.status(s); }, Qt::QueuedConnection);
    };
    observer.outcome = [&here](const MailOutcome& o) {
        QMetaObject::invokeMethod(&here, [&o] { tell(o); }, Qt::BlockingQueuedConnection);
    };
    std::vector<MailOutcome> outcomes;
    std::unique_ptr<QThread> worker(QThread::create([&] { outcomes = sendDailyMails(days, job, observer); }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    return outcomes;
}
} // namespace

QString dailyMailSummary(int processed, int sent, const QStringList& notSent)
{
    QString text = QStringLiteral("邮件发送完毕,一共处理了%1封邮件！").arg(processed);
    if (processed > 0)
        text += QStringLiteral("\n发送成功%1封。").arg(sent);
    if (!notSent.isEmpty())
        text += QStringLiteral("\n没有收到邮件: ") + notSent.join(QStringLiteral("、"));
    return text;
}

void runDailyMail(Db& db, const QDate& day, const DailyMailHooks& hooks)
{
    std::vector<MerchantDay> days;
    if (!Dialogs::guarded([&] {
        days = loadDay(db, day);
    }))
        return;
    hooks.status(QStringLiteral("正在处理邮件,请等待!"));
    std::vector<MailOutcome> outcomes;
    if (!days.empty()) {
        hooks.status(QStringLiteral("正在处理第1封"));
        MailJob job;
        if (!prepare(job, hooks))
            return;
        outcomes = sendAside(days, job, hooks);
    }
    int sent = 0;
    QStringList notSent;
    for (const MailOutcome& o : outcomes) {
        if (o.kind == MailOutcome::Sent)
            ++sent;
        else
            notSent << o.name;
    }
    Dialogs::get().info(dailyMailSummary(int(days.size()), sent, notSent));
    hooks.status(QStringLiteral("邮件发送完毕~"));
}
