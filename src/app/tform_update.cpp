#include "app/tform_update.h"
#include "app/updater.h"
#include "data/session.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
const int DayMs = 24 * 60 * 60 * 1000;
const QString kCaption = QStringLiteral("软件自动升级");
const QString kButton = QStringLiteral("点击此处自动升级软件");
const QString kNoSource = QStringLiteral("未设置升级来源 (tessella.ini 的 [update] source)");
const QString kNoUpdate = QStringLiteral("没有找到可用的更新文件");
const QString kAborted = QStringLiteral("升级已中止");
const QString kTitle = QStringLiteral("系统提示");
}

TForm_update::TForm_update(QWidget* parent)
    : QDialog(parent), m_publicKey(Update::builtInPublicKey()), m_programFile(QCoreApplication::applicationFilePath())
{
    setObjectName(QStringLiteral("TForm_update"));
    setWindowTitle(kCaption);
    setModal(false);
    m_button = Form::button(this, "Button1", kButton);
    m_label = new QLabel(QStringLiteral("更新进度:"), this);
    m_label->setObjectName(QStringLiteral("Label3"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setAccessibleName(m_label->text());
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_button);
    layout->addStretch();
    layout->addWidget(m_label);
    layout->addWidget(m_progress);
    resize(380, 150);
    connect(m_button, &QPushButton::clicked, this, &TForm_update::Button1Click);
    m_daily.setInterval(DayMs);
    connect(&m_daily, &QTimer::timeout, this, [this] { check(false); });
    showSource();
}

void TForm_update::showEvent(QShowEvent* e)
{
    showSource();
    QDialog::showEvent(e);
}

// The source is read afresh each time: it may be set while the program runs.
void TForm_update::showSource()
{
    const bool hasSource = !Update::configuredSource().isEmpty();
    m_button->setText(hasSource ? kButton : kNoSource);
    m_button->setAccessibleName(m_button->text());
    // Left on without a source: pressed, it says what is missing, and once
    // the source is set it checks without the window being opened again.
    m_button->setEnabled(!m_busy);
}

void TForm_update::startAutomaticChecks()
{
    if (Update::configuredSource().isEmpty()) {
        m_daily.stop();
        return;
    }
    m_daily.start();
    // After the desktop has come up, not in the middle of the login.
    QTimer::singleShot(0, this, [this] { check(false); });
}

void TForm_update::Button1Click() { check(true); }

// A quiet check that failed leaves the window as it was: the user never saw
// that check, so the caption must not report it.
void TForm_update::abort(const QString& why, bool tell)
{
    if (!tell)
        return;
    Dialogs::get().warning(why);
    setWindowTitle(kAborted);
    m_progress->setValue(0);
}

// `asked`: the user pressed the button, so every outcome is told; the
// automatic check only speaks up when it has a release to offer.
void TForm_update::check(bool asked)
{
    const QString source = Update::configuredSource();
    if (m_busy)
        return;
    if (source.isEmpty()) {
        showSource();
        if (asked)
            Dialogs::get().titled(kTitle, kNoSource);
        return;
    }
    m_busy = true;
    showSource();
    const Update::Offer offer = Update::check(source, QString::fromLatin1(TessellaVersion), m_publicKey);
    if (offer.outcome == Update::Offer::Refused) {
        abort(offer.why, asked);
    } else if (offer.outcome == Update::Offer::NoUpdate) {
        setWindowTitle(kNoUpdate);
        if (asked)
            Dialogs::get().titled(kTitle, kNoUpdate);
    } else if (const QString packaged = Update::packagedProgramRefusal(m_programFile); !packaged.isEmpty()) {
        // Installed from a package: the next package brings the release.
        abort(QStringLiteral("发现新版本 %1。").arg(offer.manifest.version) + packaged, asked);
    } else if (Dialogs::get().question(kTitle, QStringLiteral("发现新版本 %1 (当前版本 %2), 是否现在升级?")
                                                   .arg(offer.manifest.version, QString::fromLatin1(TessellaVersion)))) {
        install(offer.manifest);
    }
    m_busy = false;
    showSource();
}

void TForm_update::install(const Update::Manifest& release)
{
    m_progress->setValue(0);
    const QString why = Update::install(Update::configuredSource(), release, m_programFile,
                                        [this](int percent) { m_progress->setValue(percent); });
    if (!why.isEmpty()) {
        abort(why, true);
        return;
    }
    m_progress->setValue(100);
    Dialogs::get().titled(kTitle, QStringLiteral("已升级到版本 %1, 程序将重新启动").arg(release.version));
    emit installed();
    QProcess::startDetached(m_programFile, QCoreApplication::arguments().mid(1), QDir::currentPath());
}
