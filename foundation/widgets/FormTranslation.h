#pragma once

class QWidget;

// Shows a window in the language of the settings: its caption and every text of its widgets (labels,
// buttons, menus, tool tips, headings, tab and group titles, a list-only drop-down's fixed entries), except
// widgets marked with kNoTranslateProperty.
void TranslateForm(QWidget* window);
