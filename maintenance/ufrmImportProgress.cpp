#include "ufrmImportProgress.h"

#include "CurrentUser.h"
#include "DatabaseBackup.h"
#include "FormTranslation.h"
#include "LanguageHelper.h"
#include "Prompts.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfrmImportProgress::TfrmImportProgress(const QString& file, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImportProgress"));
    setWindowTitle(QStringLiteral("导入旧数据"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* source = new QLabel(QFileInfo(file).fileName(), this);
    source->setObjectName(QStringLiteral("lblFile"));
    source->setProperty(kNoTranslateProperty, true);
    m_table = new QLabel(this);
    m_table->setObjectName(QStringLiteral("lblTable"));
    m_table->setProperty(kNoTranslateProperty, true);
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("lblCounts"));
    m_counts->setProperty(kNoTranslateProperty, true);
    m_counts->setMinimumWidth(420);
    m_counts->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setIcon(QIcon(QStringLiteral(":/icons/close.svg")));
    connect(m_cancel, &QPushButton::clicked, this, &TfrmImportProgress::reject);
    layout->addWidget(source);
    layout->addWidget(m_table);
    // How many rows the file holds is not known before they are read; the bar only shows that work goes on.
    auto* busy = new QProgressBar(this);
    busy->setObjectName(QStringLiteral("pbImport"));
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    layout->addWidget(busy);
    layout->addWidget(m_counts, 1);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    TranslateForm(this);
}

void TfrmImportProgress::reject()
{
    // Closing does not end the copy at once: the import sees the request at its next batch and rolls back.
    m_cancelled = true;
    m_cancel->setEnabled(false);
}

QString TfrmImportProgress::countsText() const
{
    return m_counts->text();
}

bool TfrmImportProgress::showProgress(const QList<ImportCount>& counts, const QString& table)
{
    QStringList lines;
    for (const ImportCount& count : counts)
        lines.append(ImportCountText(count));
    m_counts->setText(lines.join(QLatin1Char('\n')));
    // The table being copied is the last one counted; it is named as the summary names it.
    const QString label = counts.isEmpty() ? table : TranslateText(counts.last().label);
    m_table->setText(table.isEmpty() ? TranslateText(QStringLiteral("正在完成导入…"))
                                     : TranslatePattern(QStringLiteral("正在导入%1…"), label));
    adjustSize();
    if (!isVisible())
        show();
    QApplication::processEvents();
    return !m_cancelled;
}

bool TfrmImportProgress::keepWaiting()
{
    if (!isVisible()) {
        if (m_table->text().isEmpty())
            m_table->setText(TranslateText(QStringLiteral("正在读取所选文件…")));
        adjustSize();
        show();
    }
    QApplication::processEvents();
    return !m_cancelled;
}

bool ImportOldDataInteractively(QWidget* parent)
{
    if (!CurrentUser.isAdmin()) {
        ShowNoticeBox(QStringLiteral("提示：只有管理员才能导入旧数据"));
        return false;
    }
    const QString file = Prompts::handler().chooseOpenFile(TranslateText(QStringLiteral("导入旧数据")),
                                                           QStringLiteral("Access (*.mdb)"));
    if (file.isEmpty())
        return false;

    TfrmImportProgress progress(file, parent);
    ImportOptions options;
    options.backupFolder = BackupFolderPath.isEmpty() ? DefaultBackupFolder() : BackupFolderPath;
    options.when = QDateTime::currentDateTime();
    options.progress = [&progress](const QList<ImportCount>& counts, const QString& table) {
        return progress.showProgress(counts, table);
    };
    options.waiting = [&progress] { return progress.keepWaiting(); };
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const ImportResult result = ImportOldDatabase(file, options);
    QApplication::restoreOverrideCursor();
    progress.hide();

    switch (result.outcome) {
    case ImportOutcome::Imported:
        ShowDoneBox(ImportSummary(result));
        return true;
    case ImportOutcome::Cancelled:
        ShowNoticeBox(QStringLiteral("提示：导入已取消，数据未作任何改动"));
        return false;
    case ImportOutcome::NotAllowed:
        ShowNoticeBox(QStringLiteral("提示：只有管理员才能导入旧数据"));
        return false;
    case ImportOutcome::BackupFailed:
        ShowErrorBox(TranslateText(QStringLiteral("当前数据未能先行备份，未导入！")) + QStringLiteral("\n") +
                     result.error);
        return false;
    case ImportOutcome::NotJetDatabase:
    case ImportOutcome::MissingTables:
    case ImportOutcome::MissingColumn:
    case ImportOutcome::BadValue:
    case ImportOutcome::DatabaseFailed:
        ShowErrorBox(TranslateText(QStringLiteral("导入旧数据失败，数据未作任何改动：")) +
                     QStringLiteral("\n") + result.error);
        return false;
    }
    return false;
}
