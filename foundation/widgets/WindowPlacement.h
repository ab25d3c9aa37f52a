#pragma once

#include <QSize>

class QWidget;

// Gives a window the size it asks for where the screen has room, and otherwise the whole available area
// (maximised), always placed within the screen: on a scaled display a designed size can exceed what is
// left of the screen, and a window reaching past it hides its menus or buttons.
void FitOnScreen(QWidget* window, QSize wanted);

// When a window's content needs more room than the screen has, its content is put in a scroll area, so that
// the window fits and nothing in it is drawn over something else. Does nothing when the content fits.
void ScrollWhenTooLarge(QWidget* window);
