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
    // Why the start could not reach the server: the window says so when shown, without asking the server
    // again.
    void setStartFailure(const QString& reason) { m_startFailure = reason; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void centrePanel();
    // Opens a connection to see whether the database can be reached; when it cannot, says so and keeps the
    // reason, shown only when it differs from the one shown before. `when` opens the message.
    // A failure already known (`knownFailure`) is said without opening a connection.
    bool databaseReachable(const QString& when, const QString& knownFailure = QString());

    QString m_databaseFailure; // the reason last shown, empty while the database answers
    QString m_startFailure;

    QScopedPointer<Ui::TfrmLogin> m_ui;
};

// Shows the login window modally; true when a user logged in. `startFailure`: see setStartFailure.
bool RunLogin(const QString& startFailure = QString());
