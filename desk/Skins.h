#pragma once

#include <QPalette>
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

// A skin is one palette file over the shared template sheet. The palette file holds `name = value` lines
// (# starts a comment line): a value for every slot the template writes as an at sign followed by the slot's
// name, and the Qt colour roles. After a line "[rules]" come the skin's own rules, which are added after the
// template and may use the slots too.
struct SkinLook
{
    QString styleSheet;
    QPalette palette;
    QStringList missing; // slots and roles the palette file does not define; they stay unfilled
    QStringList unused;  // names the palette file defines that nothing uses
};

// The template sheet and the built-in skin's palette file, as compiled into the program (empty when absent).
QString SkinTemplateText();
QString SkinPaletteText(const QString& name);

// Builds a look from a template and a palette file.
SkinLook BuildSkinLook(const QString& templateText, const QString& paletteText);
