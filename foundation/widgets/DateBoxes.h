#pragma once

class QDateEdit;

// A date box with a calendar drop-down whose date changes only when the user means it. Qt hit-tests such a
// box as a combo box but steps it as a spin box, so a click on its frame beside the arrow counted as the
// spin box's up button and moved the date a day on. Here the arrow opens the calendar, a click elsewhere only
// gives the box the focus, and the calendar is shown large enough for its last week.
void SteadyCalendarDateBox(QDateEdit* box);
