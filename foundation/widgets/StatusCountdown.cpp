#include "StatusCountdown.h"

#include "LanguageHelper.h"

#include <QTimer>

StatusCountdown::StatusCountdown(QObject* window, std::function<void()> resetStatus, int start)
    : QObject(window), m_reset(std::move(resetStatus)), m_timer(new QTimer(this)), m_remaining(start)
{
    m_timer->setObjectName(QStringLiteral("tmrAutoHideMsg"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &StatusCountdown::tick);
    m_timer->start();
}

void StatusCountdown::restart()
{
    m_remaining = 5;
}

void StatusCountdown::tick()
{
    if (--m_remaining > 0)
        return;
    m_remaining = 5;
    if (m_reset)
        m_reset();
}

QString StatusText(const QString& message)
{
    return TranslatePattern(QStringLiteral("提示: %1"), TranslateText(message));
}

QString IdleStatusText()
{
    return TranslateText(QStringLiteral("提示:"));
}
