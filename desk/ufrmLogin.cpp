#include "ufrmLogin.h"
#include "ui_ufrmLogin.h"

#include "ADOHelper.h"
#include "AppPaths.h"
#include "ComboBoxHelper.h"
#include "CurrentUser.h"
#include "FormTranslation.h"
#include "LanguageHelper.h"
#include "Login.h"
#include "Prompts.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

#include <optional>
#include <utility>

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent), m_ui(new Ui::TfrmLogin)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_ui->imgLogin->setIcon(QIcon(QStringLiteral(":/icons/login.svg")));
    m_ui->imgExit->setIcon(QIcon(QStringLiteral(":/icons/exit.svg")));
    // The panel floats on the picture; the two picture buttons are pictures, not framed buttons.
    m_ui->spnlLoginUI->setStyleSheet(QStringLiteral(
        "QFrame#spnlLoginUI { background: rgba(255, 255, 255, 225); border: 1px solid rgba(40, 80, 140, 90);"
        " border-radius: 12px; }"
        // The panel stays light in every skin, so its texts stay dark even when a dark skin is chosen.
        "QFrame#spnlLoginUI QLabel { color: #1b2a3a; background: transparent; }"));
    for (QToolButton* button : {m_ui->imgLogin, m_ui->imgExit})
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    QFont productFont = m_ui->lblProduct->font();
    productFont.setPointSize(productFont.pointSize() + 10);
    productFont.setBold(true);
    m_ui->lblProduct->setFont(productFont);

    connect(m_ui->imgLogin, &QToolButton::clicked, m_ui->actLogin, &QAction::trigger);
    connect(m_ui->actLogin, &QAction::triggered, this, &TfrmLogin::actLoginExecute);
    connect(m_ui->imgExit, &QToolButton::clicked, this, &QDialog::reject);

    // The window covers the whole screen it opens on; the panel sits in its middle.
    const QScreen* screen = QGuiApplication::primaryScreen();
    setGeometry(screen ? screen->geometry() : QRect(0, 0, 1024, 768));
    centrePanel();
    TranslateForm(this);
}

TfrmLogin::~TfrmLogin() = default;

void TfrmLogin::centrePanel()
{
    m_ui->imgBackground->setGeometry(rect());
    QWidget* panel = m_ui->spnlLoginUI;
    panel->move((width() - panel->width()) / 2, (height() - panel->height()) / 2);
    if (!size().isEmpty()) {
        QPixmap background(size());
        background.fill(Qt::white);
        QPainter painter(&background);
        // Cover the whole screen without stretching: scale to the larger ratio and crop the overflow.
        QSvgRenderer renderer(QStringLiteral(":/icons/login_background.svg"));
        const QSizeF picture = renderer.defaultSize();
        const qreal scale = qMax(width() / picture.width(), height() / picture.height());
        const QSizeF scaled = picture * scale;
        renderer.render(
            &painter,
            QRectF(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled));
        m_ui->imgBackground->setPixmap(background);
    }
}

void TfrmLogin::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    centrePanel();
}

void TfrmLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

bool TfrmLogin::databaseReachable(const QString& when, const QString& knownFailure)
{
    std::optional<DbConnection> probe;
    if (knownFailure.isEmpty()) {
        probe.emplace();
        if (probe->isOpen()) {
            m_databaseFailure.clear();
            return true;
        }
    }
    const bool embedded = ConfiguredDatabaseKind() == DatabaseKind::Embedded;
    const QString reason = embedded ? AppPaths::databaseFile()
                                    : QStringLiteral("%1：%2").arg(ConfiguredDatabaseProvider(),
                                                                   probe ? probe->errorText() : knownFailure);
    QString text = (embedded ? kDatabaseFileUnopenedText : kDatabaseUnreachableText) + when;
    if (reason != m_databaseFailure)
        text += QStringLiteral("\r\r") + reason;
    m_databaseFailure = reason;
    ShowErrorBox(text);
    return false;
}

void TfrmLogin::FormShow()
{
    // Without its database the program can do nothing; say so once, plainly. The user names are not asked
    // for then: that would only wait for the same unreachable database a second time.
    const QString known = std::exchange(m_startFailure, QString());
    if (databaseReachable(QStringLiteral("："), known))
        BindUserNameComboBox(m_ui->cbUserName);
    m_ui->edtPWD->setFocus();
}

void TfrmLogin::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        actLoginExecute();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TfrmLogin::actLoginExecute()
{
    // A login that cannot reach the database must not blame the account. The server may be back since the
    // window opened, so it is asked again; the names come with it then.
    const bool wasUnreachable = !m_databaseFailure.isEmpty();
    if (!databaseReachable(kLoginNeedsDatabaseText)) {
        m_ui->edtPWD->setFocus();
        return;
    }
    if (wasUnreachable && m_ui->cbUserName->count() == 0) {
        const QString typed = m_ui->cbUserName->currentText();
        BindUserNameComboBox(m_ui->cbUserName);
        if (!typed.isEmpty())
            m_ui->cbUserName->setCurrentText(typed);
    }
    SqlResult failure;
    const std::optional<TCurrentUser> user =
        CheckLogin(m_ui->cbUserName->currentText(), m_ui->edtPWD->text(), &failure);
    ReportSqlError(QStringLiteral("GetQuery"), failure);
    if (!user) {
        ShowNoticeBox(kLoginFailedText);
        m_ui->edtPWD->clear();
        m_ui->edtPWD->setFocus();
        return;
    }
    CurrentUser = *user;
    accept();
}

bool RunLogin(const QString& startFailure)
{
    TfrmLogin login;
    login.setStartFailure(startFailure);
    return login.exec() == QDialog::Accepted;
}
