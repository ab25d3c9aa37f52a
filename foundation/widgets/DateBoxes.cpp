/*
 * Installs two event filters on a date box that has a calendar drop-down. The first swallows left
 * clicks that land off the drop-down arrow and only gives the box focus. The second watches the
 * calendar's popup window and, once it is shown, enlarges it by whatever height or width its week
 * grid lacks. Both filters are parented to the box, so they go when the box goes.
 */
#include "DateBoxes.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTimer>

namespace {

class SteadyDateFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    // A press or double-click off the arrow is consumed after focusing, and its release is
    // consumed too, so the spin box never sees a whole click to step on. Clicks on the arrow,
    // other buttons, and boxes without a popup pass through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = static_cast<QDateEdit*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !box->calendarPopup())
                return false;
            if (onArrow(box, mouse->position().toPoint()))
                return false;
            box->setFocus(Qt::MouseFocusReason);
            return true;
        }
        case QEvent::MouseButtonRelease:
            return box->calendarPopup() &&
                   !onArrow(box, static_cast<QMouseEvent*>(event)->position().toPoint());
        default:
            return false;
        }
    }

private:
    static bool onArrow(QDateEdit* box, const QPoint& at)
    {
        QStyleOptionComboBox option;
        option.initFrom(box);
        // Laid out as an editable combo box with all sub-controls, so only the arrow's area
        // returns SC_ComboBoxArrow.
        option.editable = true;
        option.subControls = QStyle::SC_All;
        return box->style()->hitTestComplexControl(QStyle::CC_ComboBox, &option, at, box) ==
               QStyle::SC_ComboBoxArrow;
    }
};

// The popup is sized from the calendar's size hint, but a style sheet's padding gives the week rows a larger
// minimum than the hint allows for, and the last week was cut off. Once shown, the popup grows by what its
// rows lack.
class CalendarFitFilter : public QObject
{
public:
    CalendarFitFilter(QCalendarWidget* calendar, QObject* parent) : QObject(parent), m_calendar(calendar) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Deferred one event-loop turn so the shown popup has its final geometry; the QPointer
        // skips a popup destroyed before the timer fires.
        if (event->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this, popup = QPointer<QWidget>(static_cast<QWidget*>(watched))] {
                if (popup)
                    fit(popup);
            });
        return false;
    }

private:
    void fit(QWidget* popup)
    {
        auto* view = m_calendar ? m_calendar->findChild<QTableView*>() : nullptr;
        if (!view)
            return;
        // For example, a header 180 px long in a 160 px viewport grows the popup by 20 px; a
        // negative shortfall adds nothing.
        const int missingHeight = view->verticalHeader()->length() - view->viewport()->height();
        const int missingWidth = view->horizontalHeader()->length() - view->viewport()->width();
        if (missingHeight > 0 || missingWidth > 0)
            popup->resize(popup->width() + qMax(0, missingWidth), popup->height() + qMax(0, missingHeight));
    }

    QPointer<QCalendarWidget> m_calendar;
};

} // namespace

void SteadyCalendarDateBox(QDateEdit* box)
{
    // The property stops a second call from installing a second pair of filters.
    if (!box || box->property("steadyDateBox").toBool())
        return;
    box->setProperty("steadyDateBox", true);
    box->installEventFilter(new SteadyDateFilter(box));
    if (QCalendarWidget* calendar = box->calendarWidget(); calendar && calendar->window() != box->window())
        calendar->window()->installEventFilter(new CalendarFitFilter(calendar, box));
}
