/*
 * Makes a date box with a calendar popup respond to the left button only through its arrow. A
 * press on the arrow sizes the calendar first and then opens the popup as usual. A press or
 * release elsewhere only gives the box focus and is swallowed. SteadyCalendarDateBox installs the
 * filter on a box at most once.
 */
#include "DateBoxes.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

class SteadyDateFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = static_cast<QDateEdit*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Other buttons, and boxes without a calendar popup, keep their usual behaviour.
            if (mouse->button() != Qt::LeftButton || !box->calendarPopup())
                return false;
            if (onArrow(box, mouse->position().toPoint())) {
                fitCalendar(box);
                return false;
            }
            box->setFocus(Qt::MouseFocusReason);
            // Returning true keeps the press from the date edit, so a click on its text only
            // focuses it.
            return true;
        }
        case QEvent::MouseButtonRelease:
            // The matching release is swallowed too, except over the arrow, where it passes
            // through like the press.
            return box->calendarPopup() && !onArrow(box, static_cast<QMouseEvent*>(event)->position().toPoint());
        default:
            return false;
        }
    }

private:
    static bool onArrow(QDateEdit* box, const QPoint& at)
    {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = true;
        option.subControls = QStyle::SC_All;
        return box->style()->hitTestComplexControl(QStyle::CC_ComboBox, &option, at, box) ==
               QStyle::SC_ComboBoxArrow;
    }

    // The popup takes the calendar's size hint, which a style sheet's padding can leave a row short.
    static void fitCalendar(QDateEdit* box)
    {
        QCalendarWidget* calendar = box->calendarWidget();
        if (!calendar)
            return;
        calendar->ensurePolished();
        calendar->setMinimumSize(calendar->sizeHint().expandedTo(calendar->minimumSizeHint()));
    }
};

} // namespace

void SteadyCalendarDateBox(QDateEdit* box)
{
    // The property marks a box already set up, so a second call adds no second filter; the filter
    // is parented to the box and is destroyed with it.
    if (!box || box->property("steadyDateBox").toBool())
        return;
    box->setProperty("steadyDateBox", true);
    box->installEventFilter(new SteadyDateFilter(box));
}
