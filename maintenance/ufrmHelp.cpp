#include "ufrmHelp.h"
#include "ui_ufrmHelp.h"

#include "FormTranslation.h"
#include "LanguageHelper.h"

#include <QMouseEvent>

TfrmHelp::TfrmHelp(QWidget* parent) : QDialog(parent), m_ui(new Ui::TfrmHelp)
{
    m_ui->setupUi(this);
    m_ui->lblMsg->installEventFilter(this);
    TranslateForm(this);
}

TfrmHelp::~TfrmHelp() = default;

QString TfrmHelp::text() const
{
    return m_ui->lblMsg->text();
}

void TfrmHelp::mousePressEvent(QMouseEvent* event)
{
    QDialog::mousePressEvent(event);
    close();
}

bool TfrmHelp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->lblMsg && event->type() == QEvent::MouseButtonPress) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
