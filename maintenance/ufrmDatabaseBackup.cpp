#include "ufrmDatabaseBackup.h"
#include "ui_ufrmDatabaseBackup.h"

#include "DatabaseBackup.h"
#include "FormTranslation.h"
#include "IniHelper.h"
#include "LanguageHelper.h"
#include "Prompts.h"

#include <QDir>
#include <QLocale>

TfrmDatabaseBackup::TfrmDatabaseBackup(QWidget* parent) : QDialog(parent), m_ui(new Ui::TfrmDatabaseBackup)
{
    m_ui->setupUi(this);
    setFixedSize(size());
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    m_ui->imgSelect->setIcon(QIcon(QStringLiteral(":/icons/folder_open.svg")));
    m_ui->btnBackup->setIcon(QIcon(QStringLiteral(":/icons/backup.svg")));
    m_ui->btnOpen->setIcon(QIcon(QStringLiteral(":/icons/folder.svg")));
    m_ui->btnClose->setIcon(QIcon(QStringLiteral(":/icons/close.svg")));
    m_ui->edtPath->setReadOnly(true);
    connect(m_ui->btnBackup, &QPushButton::clicked, this, &TfrmDatabaseBackup::btnBackupClick);
    connect(m_ui->imgSelect, &QToolButton::clicked, this, &TfrmDatabaseBackup::imgSelectClick);
    connect(m_ui->btnOpen, &QPushButton::clicked, this, &TfrmDatabaseBackup::btnOpenClick);
    connect(m_ui->btnClose, &QPushButton::clicked, this, &QDialog::close);
    TranslateForm(this);
}

TfrmDatabaseBackup::~TfrmDatabaseBackup() = default;

void TfrmDatabaseBackup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_ui->edtPath->setText(BackupFolderPath);
}

void TfrmDatabaseBackup::btnBackupClick()
{
    QString error;
    backUpNow(&error);
}

void TfrmDatabaseBackup::showOutcome(const QString& message, const QString& detail)
{
    const QString time = QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat);
    m_ui->lblMsg->setText(TranslateText(message) + u' ' + time);
    // A backup made without its row in the operation log still says why.
    m_ui->lblMsg->setToolTip(detail);
}

bool TfrmDatabaseBackup::backUpNow(QString* failure)
{
    QString error;
    const bool ok = BackupDatabase(BackupFolderPath, QDateTime::currentDateTime(), nullptr, &error);
    if (!ok && failure)
        *failure = error;
    showOutcome(ok ? QStringLiteral("提示：备份数据成功") : QStringLiteral("提示：备份数据失败"), error);
    return ok;
}

bool TfrmDatabaseBackup::backUpAtClose(QString* failure)
{
    QString error;
    QString file;
    switch (BackupDatabaseAtClose(BackupFolderPath, QDateTime::currentDateTime(), KeepCloseBackups(), &file,
                                  &error)) {
    case CloseBackup::Made:
        showOutcome(QStringLiteral("提示：备份数据成功"), error);
        return true;
    case CloseBackup::Unchanged:
        showOutcome(QStringLiteral("提示：数据自上次备份以来没有变化，无需再备份"),
                    QDir::toNativeSeparators(file));
        return true;
    case CloseBackup::Failed:
        break;
    }
    if (failure)
        *failure = error;
    showOutcome(QStringLiteral("提示：备份数据失败"), error);
    return false;
}

void TfrmDatabaseBackup::imgSelectClick()
{
    const QString folder = Prompts::handler().chooseFolder(QStringLiteral("选择备份目录"));
    if (folder.isEmpty())
        return;
    BackupFolderPath = folder;
    m_ui->edtPath->setText(folder);
    WriteIniString(kMainSection, QStringLiteral("DatabaseBackupPath"), folder);
}

void TfrmDatabaseBackup::btnOpenClick()
{
    OpenBackupFolder();
}

QString TfrmDatabaseBackup::message() const
{
    return m_ui->lblMsg->text();
}
