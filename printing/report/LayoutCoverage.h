#pragma once

#include "LayoutDocument.h"

#include <QString>

#include <vector>

// What of a layout the engine cannot print: an element it does not know (a table, a cross-tab, …) or any
// object in a band it does not know (a vertical band, …). Printing leaves their space empty; the user is
// told which they are, so that no gap goes unnoticed.
namespace report {

struct UnprintableObject
{
    QString name; // the object's Name, or its element when it has none
    QString what; // what it is, in words of the interface's source language
};

std::vector<UnprintableObject> UnprintableObjects(const LayoutDocument& document);

} // namespace report
