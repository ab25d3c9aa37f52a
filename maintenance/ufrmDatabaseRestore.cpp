#include "ufrmDatabaseRestore.h"
#include "ui_ufrmDatabaseRestore.h"

#include "CurrentUser.h"
#include "DatabaseBackup.h"
#include "FormTranslation.h"
#include "LanguageHelper.h"
#include "OfficeDesks.h"
#include "Prompts.h"

#include <QFileInfo>
#include <QLocale>

namespace {
QString now()
{
    return QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat);
}
} // namespace

TfrmDatabaseRestore::TfrmDatabaseRestore(QWidget* parent) : QDialog(parent), m_ui(new Ui::TfrmDatabaseRestore)
{
    m_ui->setupUi(this);
    setFixedSize(size());
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    m_ui->imgSelect->setIcon(QIcon(QStringLiteral(":/icons/folder_open.svg")));
    m_ui->btnRestore->setIcon(QIcon(QStringLiteral(":/icons/restore.svg")));
    m_ui->btnOpen->setIcon(QIcon(QStringLiteral(":/icons/folder.svg")));
    m_ui->btnClose->setIcon(QIcon(QStringLiteral(":/icons/close.svg")));
    connect(m_ui->btnRestore, &QPushButton::clicked, this, &TfrmDatabaseRestore::btnRestoreClick);
    connect(m_ui->imgSelect, &QToolButton::clicked, this, &TfrmDatabaseRestore::imgSelectClick);
    connect(m_ui->btnOpen, &QPushButton::clicked, this, &TfrmDatabaseRestore::btnOpenClick);
    connect(m_ui->btnClose, &QPushButton::clicked, this, &QDialog::close);
    TranslateForm(this);
}

TfrmDatabaseRestore::~TfrmDatabaseRestore() = default;

void TfrmDatabaseRestore::showMessage(const QString& text)
{
    m_ui->lblMsg->setText(text);
}

// The reason goes on a line of its own below the message, so that "disk full" or "missing column" is read
// where the failure is.
void TfrmDatabaseRestore::showFailure(const QString& text, const QString& reason)
{
    showMessage(reason.isEmpty() ? text : text + QStringLiteral("\n") + reason);
    m_ui->lblMsg->setToolTip(reason);
}

void TfrmDatabaseRestore::btnRestoreClick()
{
    if (!CurrentUser.isAdmin()) {
        showMessage(QStringLiteral("提示：只有管理员才能还原数据 ") + now());
        return;
    }
    QString question =
        TranslateText(QStringLiteral("还原数据会将当前软件中所有的数据恢复到备份时的状态，且不能恢复！\r\r"
                                     "先【是】执行操作，选【否】取消操作"));
    // On a server the restore is the whole office's: the desks working now lose what they saved since the
    // backup.
    if (const QList<OfficeDesks::Desk> others = OfficeDesks::OthersActive(); !others.isEmpty()) {
        QStringList names;
        for (const OfficeDesks::Desk& desk : others)
            names << QStringLiteral("%1@%2").arg(desk.user, desk.host);
        question +=
            QStringLiteral("\r\r") +
            TranslatePattern(QStringLiteral("另有 %1 台电脑正在使用这个数据库（%2）：它们在备份之后保存的收据"
                                            "也将丢失，它们会在下一步操作时得到还原的提示。"),
                             QString::number(others.size()), names.join(QStringLiteral("，")));
    }
    if (!AskYesNoDefaultNo(question))
        return;
    const QString path = m_ui->edtPath->text().trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        showMessage(QStringLiteral("提示：请选择备份文件进行还原 ") + now());
        return;
    }

    QString error;
    m_ui->lblMsg->setToolTip(QString());
    switch (RestoreDatabase(path, BackupFolderPath, QDateTime::currentDateTime(), nullptr, &error)) {
    case RestoreOutcome::Restored:
        ShowNoticeBox(QStringLiteral("提示：还原数据成功，请重新运行程序！"));
        Prompts::handler().endProgram();
        return;
    case RestoreOutcome::NotAllowed:
        showMessage(QStringLiteral("提示：只有管理员才能还原数据 ") + now());
        return;
    case RestoreOutcome::SameAsDatabase:
        showMessage(QStringLiteral("提示：所选文件就是当前使用的数据库，无需还原！"));
        return;
    case RestoreOutcome::NotProgramDatabase:
        showFailure(QStringLiteral("提示：所选文件不是本软件的备份数据，未还原！"), error);
        return;
    case RestoreOutcome::NewerDatabase:
        showFailure(QStringLiteral("提示：所选备份来自更新版本的票安通，未还原！"), error);
        return;
    case RestoreOutcome::KeepCurrentFailed:
        showFailure(QStringLiteral("提示：当前数据未能先行备份，未还原！"), error);
        return;
    case RestoreOutcome::ReplaceFailed:
    case RestoreOutcome::CheckFailed:
        showFailure(QStringLiteral("提示：还原数据失败！"), error);
        return;
    }
}

void TfrmDatabaseRestore::imgSelectClick()
{
    // Backups are written to the backup folder; that is where one is looked for.
    const QString file =
        Prompts::handler().chooseOpenFile(QString(), QStringLiteral("bak (*.bak)"), BackupFolderPath);
    if (!file.isEmpty())
        m_ui->edtPath->setText(file.trimmed());
}

void TfrmDatabaseRestore::btnOpenClick()
{
    OpenBackupFolder();
}

QString TfrmDatabaseRestore::message() const
{
    return m_ui->lblMsg->text();
}

void TfrmDatabaseRestore::setPath(const QString& path)
{
    m_ui->edtPath->setText(path);
}
