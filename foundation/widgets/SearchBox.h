#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QLineEdit;

// How every list's search box behaves: the search runs a short pause after the last key, so a word typed
// costs one search, not one per letter; Esc in a box holding text empties it and lists everything again at
// once (in an empty box Esc goes on to the window, which may close).
class SearchBoxPause : public QObject
{
public:
    SearchBoxPause(QLineEdit* box, std::function<void()> search);

    // A listing run for another reason takes the typed text with it; the pending search would repeat it.
    void stop() { m_pause.stop(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_box;
    QTimer m_pause;
    std::function<void()> m_search;
};
