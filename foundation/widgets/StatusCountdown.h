#pragma once

#include <QObject>

#include <functional>

class QTimer;

// The status line of a maintenance window: a message stays for a few seconds, then the line is set back.
// A timer named tmrAutoHideMsg ticks once a second from the window's creation on (also while hidden) and
// lowers the counter; at 0 the line is reset and the counter starts again.
// The status line's texts in the interface language: a message after "提示: ", and the line at rest, "提示:".
QString StatusText(const QString& message);
QString IdleStatusText();

class StatusCountdown : public QObject
{
    Q_OBJECT

public:
    StatusCountdown(QObject* window, std::function<void()> resetStatus, int start = 5);

    void restart(); // counter back to 5, before a new message is written
    void tick();
    int remaining() const { return m_remaining; }

private:
    std::function<void()> m_reset;
    QTimer* m_timer;
    int m_remaining;
};
