/*
 * A dialog that lists layout files in the grid sg through BindTemplateGrid and creates, copies,
 * renames and deletes them. Column 1 holds each layout's name, and TemplateFilePath turns that
 * name into a path. currentTemplatePath is where double-click, copy, rename and delete start. The
 * four file buttons are built in the constructor from a table that pairs object names with
 * handlers. m_openDesigner defaults to a modal ReportDesigner and can be replaced through
 * setDesignerOpener; sgDblClick and btnNewClick call it only when it is set. After each file
 * change the grid is rebound.
 */
#include "ufrmTemplate.h"
#include "ui_ufrmTemplate.h"

#include "AppPaths.h"
#include "FormTranslation.h"
#include "LanguageHelper.h"
#include "LayoutDocument.h"
#include "Prompts.h"
#include "ReportDesigner.h"
#include "SearchFileBoxes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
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
    // The designer is a stack object, so the call returns only after the designer closes.
    m_openDesigner = [this](const QString& path) {
        ReportDesigner designer(path, this);
        designer.exec();
    };
    connect(m_ui->btnRefresh, &QPushButton::clicked, this, &TfrmTemplate::btnRefreshClick);
    connect(m_ui->btnOpenFolder, &QPushButton::clicked, this, &TfrmTemplate::btnOpenFolderClick);
    connect(m_ui->sg, &QTableWidget::cellDoubleClicked, this, &TfrmTemplate::sgDblClick);
    auto* fileRow = new QHBoxLayout;
    // fileButtons and captions are parallel arrays, and the loop below takes four entries from
    // each, so both must keep the same order and length.
    const std::pair<const char*, void (TfrmTemplate::*)()> fileButtons[] = {
        {"btnNew", &TfrmTemplate::btnNewClick},
        {"btnCopy", &TfrmTemplate::btnCopyClick},
        {"btnRename", &TfrmTemplate::btnRenameClick},
        {"btnDelete", &TfrmTemplate::btnDeleteClick}};
    const QStringList captions{QStringLiteral("新建"), QStringLiteral("复制"), QStringLiteral("重命名"),
                               QStringLiteral("删除")};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(captions.at(i), this);
        button->setObjectName(QString::fromLatin1(fileButtons[i].first));
        // With autoDefault off, focusing one of these buttons does not make it the dialog's
        // default, so Enter does not trigger a file action.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, fileButtons[i].second);
        fileRow->addWidget(button);
    }
    fileRow->addStretch(1);
    // The button row goes into row 3 of layoutForm and spans two columns.
    m_ui->layoutForm->addLayout(fileRow, 3, 0, 1, 2);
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
    // Column 0 is fixed at 60 pixels; column 1 takes the rest minus another 30, but never less
    // than 60. A 500-pixel grid gives 500 - 60 - 30 = 410.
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
    // A current row with no item in column 1 gives an empty path, the same as no current row.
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

QString TfrmTemplate::askNewName(const QString& label, const QString& proposed)
{
    const QString name = AskText(label, proposed).trimmed();
    if (name.isEmpty())
        return QString();
    // A layout's name is a file name in the layout folder, nothing else.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    if (name.startsWith(u'.') || std::any_of(name.begin(), name.end(), [](QChar c) {
            return forbidden.contains(c) || c.unicode() < 0x20;
        })) {
        ShowNoticeBox(TranslatePattern(
            QStringLiteral("“%1”不能作为版式名称：名称中不能有 \\ / : * ? \" < > | 等字符。"), name));
        return QString();
    }
    // Refusing an existing name keeps new, copy and rename from ever targeting a file that is
    // already there.
    if (QFileInfo::exists(TemplateFilePath(name))) {
        ShowNoticeBox(TranslatePattern(QStringLiteral("已有名为“%1”的版式，请换一个名称。"), name));
        return QString();
    }
    return name;
}

void TfrmTemplate::showTemplate(const QString& name)
{
    BindTemplateGrid(m_ui->sg);
    // Every matching row becomes current in turn, so the last match wins; if nothing matches, the
    // selection stays as the rebind left it.
    for (int row = 0; row < m_ui->sg->rowCount(); ++row) {
        if (m_ui->sg->item(row, 1) && m_ui->sg->item(row, 1)->text() == name)
            m_ui->sg->setCurrentCell(row, 1);
    }
}

void TfrmTemplate::btnNewClick()
{
    // The returned index picks from papers below, so the captions and that array must list the
    // papers in the same order; a negative index means the choice was cancelled.
    const int paper = AskChoice(QStringLiteral("新版式用哪种纸张？"),
                                {QStringLiteral("A4 整张"), QStringLiteral("二等分（半张 A4）"),
                                 QStringLiteral("三等分（三分之一张 A4）")});
    if (paper < 0)
        return;
    const QString name =
        askNewName(QStringLiteral("新版式的名称："), TranslateText(QStringLiteral("新收据版式")));
    if (name.isEmpty())
        return;
    const report::ReceiptPaper papers[] = {report::ReceiptPaper::A4, report::ReceiptPaper::HalfSheet,
                                           report::ReceiptPaper::ThirdSheet};
    QString error;
    // The file is written before the grid shows it and before the designer opens; when writing
    // fails, neither happens.
    if (!report::WriteLayoutFile(TemplateFilePath(name), report::NewReceiptLayout(papers[paper]), &error)) {
        ShowErrorBox(TranslatePattern(QStringLiteral("版式未能建立：%1"), error));
        return;
    }
    showTemplate(name);
    if (m_openDesigner)
        m_openDesigner(TemplateFilePath(name));
}

void TfrmTemplate::btnCopyClick()
{
    const QString from = currentTemplatePath();
    if (from.isEmpty()) {
        ShowNoticeBox(QStringLiteral("请先选中一个版式。"));
        return;
    }
    const QString name =
        askNewName(QStringLiteral("复制为："),
                   TranslatePattern(QStringLiteral("%1（副本）"), QFileInfo(from).completeBaseName()));
    if (name.isEmpty())
        return;
    QFile source(from);
    // QFile::copy does not overwrite an existing target, so a name created in the meantime also
    // ends up here with its error text.
    if (!source.copy(TemplateFilePath(name))) {
        ShowErrorBox(TranslatePattern(QStringLiteral("版式未能复制：%1"), source.errorString()));
        return;
    }
    showTemplate(name);
}

void TfrmTemplate::btnRenameClick()
{
    const QString from = currentTemplatePath();
    if (from.isEmpty()) {
        ShowNoticeBox(QStringLiteral("请先选中一个版式。"));
        return;
    }
    const QString name = askNewName(QStringLiteral("新的名称："), QFileInfo(from).completeBaseName());
    if (name.isEmpty())
        return;
    QFile file(from);
    if (!file.rename(TemplateFilePath(name))) {
        ShowErrorBox(TranslatePattern(QStringLiteral("版式未能改名：%1"), file.errorString()));
        return;
    }
    showTemplate(name);
}

void TfrmTemplate::btnDeleteClick()
{
    const QString path = currentTemplatePath();
    if (path.isEmpty()) {
        ShowNoticeBox(QStringLiteral("请先选中一个版式。"));
        return;
    }
    // completeBaseName removes only the last suffix, so the name asked about matches the grid text
    // that TemplateFilePath was given.
    const QString name = QFileInfo(path).completeBaseName();
    if (!AskYesNoDefaultNo(TranslatePattern(QStringLiteral("删除版式“%1”？删除后不能恢复。"), name)))
        return;
    QFile file(path);
    if (!file.remove()) {
        ShowErrorBox(TranslatePattern(QStringLiteral("版式未能删除：%1"), file.errorString()));
        return;
    }
    // After a delete the grid is only rebound, and no row is chosen for the user.
    BindTemplateGrid(m_ui->sg);
}
