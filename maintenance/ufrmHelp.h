#pragma once

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class TfrmHelp;
}

// What each kind of user may do; a click anywhere closes it.
class TfrmHelp : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmHelp(QWidget* parent = nullptr);
    ~TfrmHelp() override;

    QString text() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScopedPointer<Ui::TfrmHelp> m_ui;
};
