#include "ufrmTemplate.h"
#include "ui_ufrmTemplate.h"

#include "AppPaths.h"
#include "LanguageHelper.h"
#include "Prompts.h"
#include "ReportDesigner.h"
#include "SearchFileHelper.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QUrl>

TfrmTemplate::TfrmTemplate(QWidget* parent) : QDialog(parent), m_ui(new Ui::TfrmTemplate)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    m_ui->btnOpenFolder->setIcon(QIcon(QStringLiteral(":/icons/folder_open.svg")));
    m_ui->btnRefresh->setIcon(QIcon(QStringLiteral(":/icons/refresh.svg")));
    m_ui->sg->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_ui->sg->horizontalHeader()->setHighlightSections(false);
    m_ui->sg->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_openDesigner = [this](const QString& path) {
        ReportDesigner designer(path, this);
        designer.exec();
    };
    connect(m_ui->btnRefresh, &QPushButton::clicked, this, &TfrmTemplate::btnRefreshClick);
    connect(m_ui->btnOpenFolder, &QPushButton::clicked, this, &TfrmTemplate::btnOpenFolderClick);
    connect(m_ui->sg, &QTableWidget::cellDoubleClicked, this, &TfrmTemplate::sgDblClick);
    BindTemplateGrid(m_ui->sg);
    TranslateForm(this);
}

TfrmTemplate::~TfrmTemplate() = default;

QTableWidget* TfrmTemplate::grid() const
{
    return m_ui->sg;
}

void TfrmTemplate::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_ui->sg->setColumnWidth(0, 60);
    m_ui->sg->setColumnWidth(1, std::max(60, m_ui->sg->width() - 60 - 30));
}

void TfrmTemplate::btnRefreshClick()
{
    BindTemplateGrid(m_ui->sg);
}

void TfrmTemplate::btnOpenFolderClick()
{
    const QString folder = AppPaths::templateFolder();
    if (QFileInfo(folder).isDir())
        OpenWithDesktop(QUrl::fromLocalFile(folder));
}

QString TfrmTemplate::currentTemplatePath() const
{
    const int row = m_ui->sg->currentRow();
    const QTableWidgetItem* item = row >= 0 ? m_ui->sg->item(row, 1) : nullptr;
    return item ? TemplateFilePath(item->text()) : QString();
}

void TfrmTemplate::sgDblClick()
{
    const QString path = currentTemplatePath();
    if (path.isEmpty() || !m_openDesigner)
        return;
    m_openDesigner(path);
}
