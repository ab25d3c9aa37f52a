#pragma once

#include <QString>

#include <functional>

// A maintenance window that changed a name list asks the main window to refill the drop-down that offers
// that table (for the lists whose change must show there at once). The main window installs the refresher;
// without it the request does nothing.
using NameListRefresher = std::function<void(const QString& table)>;
void SetMainNameListRefresher(NameListRefresher refresher);
void RefreshMainNameList(const QString& table);
