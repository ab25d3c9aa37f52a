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
    QTableWidget* grid() const;
    // The layout file of the current row: Data/Template/<name>.fr3 (empty text when no row is current).
    QString currentTemplatePath() const;
    // Opens the designer on a path; the default shows it modally. Tests replace it.
    void setDesignerOpener(std::function<void(const QString&)> opener) { m_openDesigner = std::move(opener); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QScopedPointer<Ui::TfrmTemplate> m_ui;
    std::function<void(const QString&)> m_openDesigner;
};
