#pragma once

#include <QString>
#include <QStringList>

class QApplication;

// The built-in skins, in the order the "界面样式" menu lists them.
QStringList SkinNames();

// Exact, case-sensitive match against SkinNames().
bool IsKnownSkin(const QString& name);

// Switches the whole application's look. active == false, or a name that is not a built-in skin: the plain
// Fusion look (Fusion style, Fusion's standard palette, empty style sheet). Otherwise Fusion + the skin's
// palette + its style sheet.
void ApplySkin(QApplication& app, const QString& name, bool active);
