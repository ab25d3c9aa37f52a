/*
 * Gives ReportDesigner a nested Panel record that holds a pointer to each widget of its property
 * panel, so designer code can reach every widget by field name. It covers the eight group boxes
 * and the editors inside them. The Qt widget classes are only forward-declared, which is enough
 * because the struct stores pointers alone. Every pointer starts null and both arrays start zeroed
 * until something assigns them.
 */
#pragma once

#include "ReportDesigner.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// The widgets of the designer's property panel, grouped as the panel shows them.
struct ReportDesigner::Panel
{
    QGroupBox* objectBox = nullptr;
    QGroupBox* geometryBox = nullptr;
    QGroupBox* textBox = nullptr;
    QGroupBox* formatBox = nullptr;
    QGroupBox* frameBox = nullptr;
    QGroupBox* fillBox = nullptr;
    QGroupBox* bandBox = nullptr;
    QGroupBox* pageBox = nullptr;
    QLineEdit* name = nullptr;
    QLabel* kind = nullptr;
    QDoubleSpinBox* left = nullptr;
    QDoubleSpinBox* top = nullptr;
    QDoubleSpinBox* width = nullptr;
    QDoubleSpinBox* height = nullptr;
    QLineEdit* text = nullptr;
    QFontComboBox* fontName = nullptr;
    QDoubleSpinBox* fontSize = nullptr;
    QCheckBox* bold = nullptr;
    QCheckBox* italic = nullptr;
    QCheckBox* underline = nullptr;
    QCheckBox* strike = nullptr;
    QComboBox* fontColor = nullptr;
    QComboBox* hAlign = nullptr;
    QComboBox* vAlign = nullptr;
    QCheckBox* wordWrap = nullptr;
    QComboBox* rotation = nullptr;
    QComboBox* formatKind = nullptr;
    QComboBox* format = nullptr;
    QLabel* formatPreview = nullptr;
    // Four check boxes, one per frame edge. The empty braces value-initialise every element to
    // null.
    QCheckBox* frameSide[4] = {};
    QDoubleSpinBox* frameWidth = nullptr;
    QComboBox* frameStyle = nullptr;
    QComboBox* frameColor = nullptr;
    QComboBox* fill = nullptr;
    QComboBox* dataSet = nullptr;
    QSpinBox* rowCount = nullptr;
    QSpinBox* fixedRows = nullptr;
    QCheckBox* startNewPage = nullptr;
    QCheckBox* keepTogether = nullptr;
    QCheckBox* printIfEmpty = nullptr;
    QDoubleSpinBox* bandHeight = nullptr;
    QComboBox* child = nullptr;
    QComboBox* paper = nullptr;
    QComboBox* orientation = nullptr;
    QDoubleSpinBox* paperWidth = nullptr;
    QDoubleSpinBox* paperHeight = nullptr;
    // One spin box per page margin, also null until assigned.
    QDoubleSpinBox* margin[4] = {};
};
