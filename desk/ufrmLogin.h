#pragma once

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class TfrmLogin;
}

// The full-screen login window. Accepted only when a user was admitted (CurrentUser is then set).
class TfrmLogin : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmLogin(QWidget* parent = nullptr);
    ~TfrmLogin() override;

    void actLoginExecute();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void centrePanel();

    QScopedPointer<Ui::TfrmLogin> m_ui;
};

// Shows the login window modally; true when a user logged in.
bool RunLogin();
