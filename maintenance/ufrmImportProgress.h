#pragma once

#include "OldDataImport.h"

#include <QDialog>

class QLabel;
class QPushButton;

// Shown while the old program's data is copied: the rows copied so far per table, and a button that stops
// the import (nothing is then changed).
class TfrmImportProgress : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmImportProgress(const QString& file, QWidget* parent = nullptr);

    // Shows the counts and lets the window answer the user; false once Cancel was pressed.
    bool showProgress(const QList<ImportCount>& counts, const QString& table);
    // While the file's reader is at work: the window shows (from the opening of the file on) and answers the
    // user; false once Cancel was pressed.
    bool keepWaiting();
    bool cancelled() const { return m_cancelled; }
    QString countsText() const;

protected:
    void reject() override;

private:
    QLabel* m_table = nullptr;
    QLabel* m_counts = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_cancelled = false;
};

// 系统功能 → "导入旧数据": the administrator picks the old program's Access file, the current database is
// backed up, the file's tables are copied with the progress shown, and the outcome is told. True when rows
// were imported (the main window then lists them).
bool ImportOldDataInteractively(QWidget* parent);
