#pragma once

#include <QDialog>
#include <QScopedPointer>

#include <functional>

namespace Ui {
class TfrmTemplate;
}
class QTableWidget;

// The catalogue of receipt layouts (the files of Data/Template): refresh, open the folder, and a double-click
// opens a layout in the designer.
class TfrmTemplate : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmTemplate(QWidget* parent = nullptr);
    ~TfrmTemplate() override;

    void btnRefreshClick();
    void btnOpenFolderClick();
    void sgDblClick();
    // The catalogue's own work on layout files: a new layout from a choice of papers, a copy under a new
    // name, a new name, and a delete that asks first. Each says why when it cannot be done.
    void btnNewClick();
    void btnCopyClick();
    void btnRenameClick();
    void btnDeleteClick();
    QTableWidget* grid() const;
    // The layout file of the current row: Data/Template/<name>.fr3 (empty text when no row is current).
    QString currentTemplatePath() const;
    // Opens the designer on a path; the default shows it modally. Tests replace it.
    void setDesignerOpener(std::function<void(const QString&)> opener) { m_openDesigner = std::move(opener); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // A name for a layout file asked for, `proposed` offered: empty when cancelled or refused (said).
    QString askNewName(const QString& label, const QString& proposed);
    void showTemplate(const QString& name);

    QScopedPointer<Ui::TfrmTemplate> m_ui;
    std::function<void(const QString&)> m_openDesigner;
};
