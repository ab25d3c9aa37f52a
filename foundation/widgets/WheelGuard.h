#pragma once

class QWidget;

// The mouse wheel over a panel of values scrolls the panel: a spin box or drop-down inside `container`
// changes by wheel only once it has the focus (a click or Tab into it). Scrolling a property panel used to
// turn a font size from 9.8 to 5.3 points on the way down. Applies to the boxes `container` holds now.
void WheelScrollsPanel(QWidget* container);
