#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

void FitOnScreen(QWidget* window, QSize wanted)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(wanted);
        return;
    }
    const QRect available = screen->availableGeometry();
    // The frame (title bar, borders) is the window manager's and unknown before the first show; a usual one
    // is allowed for, so that a window that only just fits is maximised rather than pushed past the edge.
    const QSize known = window->frameGeometry().size() - window->geometry().size();
    const QSize frame = known.expandedTo(QSize(16, 40));
    const QSize room = (available.size() - frame).expandedTo(QSize(1, 1));
    const bool fits = wanted.width() <= room.width() && wanted.height() <= room.height();
    window->resize(wanted.boundedTo(room));
    QRect placed(QPoint(0, 0), window->size() + frame);
    placed.moveCenter(available.center());
    window->move(QPoint(qMax(available.left(), placed.left()), qMax(available.top(), placed.top())));
    if (!fits && window->isWindow())
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void ScrollWhenTooLarge(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    QLayout* layout = window->layout();
    if (!screen || !layout || window->property("scrollsContent").toBool())
        return;
    const QSize room = screen->availableGeometry().size();
    const QSize needed = window->minimumSizeHint().expandedTo(window->minimumSize());
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return;
    // A window of fixed size gives up its least size here: the scroll area now holds what needs the room.
    window->setMinimumSize(0, 0);
    // The layout moves, with the widgets it manages, onto a page inside the scroll area.
    auto* page = new QWidget;
    page->setObjectName(window->objectName() + QStringLiteral("Page"));
    page->setLayout(layout);
    auto* scroll = new QScrollArea(window);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    window->setProperty("scrollsContent", true);
}
