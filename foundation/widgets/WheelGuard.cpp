#include "WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>

namespace {

class WheelFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto* box = static_cast<QWidget*>(watched);
        if (box->hasFocus())
            return false;
        // Handed to the scroll area around the box, which scrolls as if the box were not there.
        for (QWidget* up = box->parentWidget(); up; up = up->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
                QApplication::sendEvent(area->viewport(), event);
                break;
            }
        }
        return true;
    }
};

} // namespace

void WheelScrollsPanel(QWidget* container)
{
    auto* filter = new WheelFilter(container);
    const QList<QWidget*> boxes = container->findChildren<QWidget*>();
    for (QWidget* box : boxes) {
        if (!qobject_cast<QAbstractSpinBox*>(box) && !qobject_cast<QComboBox*>(box))
            continue;
        // A box the wheel passes over does not take the focus from it either.
        box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(filter);
    }
}
