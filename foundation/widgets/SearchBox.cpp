#include "SearchBox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {
constexpr int kSearchPauseMs = 300;
}

SearchBoxPause::SearchBoxPause(QLineEdit* box, std::function<void()> search)
    : QObject(box), m_box(box), m_search(std::move(search))
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(kSearchPauseMs);
    connect(&m_pause, &QTimer::timeout, this, [this] { m_search(); });
    connect(box, &QLineEdit::textEdited, &m_pause, qOverload<>(&QTimer::start));
    box->installEventFilter(this);
}

bool SearchBoxPause::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !m_box->text().isEmpty()) {
        m_box->clear();
        m_pause.stop();
        m_search();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
