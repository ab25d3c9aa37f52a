#include "Skins.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QtGlobal>

#include <iterator>

// Resources compiled into a static library are dropped by the linker unless something references their
// initialisers. Naming them here keeps the skin sheets and the icon set in every executable that shows a
// skin.
static void InitSkinResourcesOnce()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(skins);
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// The palette matters even with a style sheet: Fusion still paints check marks, arrows, focus rings, the
// calendar popup and every widget the sheets do not mention from it.
struct SkinDef
{
    const char* name;
    const char* file; // base name of the .qss under :/skins
    const char* window;
    const char* windowText;
    const char* base;
    const char* alternateBase;
    const char* text;
    const char* button;
    const char* buttonText;
    const char* highlight;
    const char* highlightedText;
    const char* toolTipBase;
    const char* toolTipText;
    const char* placeholderText;
    const char* light;
    const char* midlight;
    const char* mid;
    const char* dark;
    const char* shadow;
    const char* link;
    const char* disabledText;
    const char* disabledBase;
    const char* disabledButton;
};

// Kept in menu order; SkinNames() is derived from this table so the two can never drift apart.
constexpr SkinDef kSkins[] = {
    {"Cold",    "cold",    "#e4edf3", "#1c2a36", "#ffffff", "#eef3f7", "#1c2a36", "#e6edf2",
     "#1c2a36", "#4a7191", "#ffffff", "#f4f8fb", "#1c2a36", "#74828e", "#f5f8fa", "#eef2f6",
     "#a1a6a9", "#676b6d", "#2e2f30", "#2f6a9e", "#6f7d89", "#edf1f4", "#e7edf1"},
    {"Emerald", "emerald", "#dcece2", "#11271a", "#ffffff", "#edf6f0", "#11271a", "#e2eee6",
     "#11271a", "#1b7a4b", "#ffffff", "#0f4a2e", "#f0faf4", "#6b8274", "#f3f8f5", "#ebf3ee",
     "#9ea7a1", "#666b67", "#2d302e", "#146b40", "#6b8274", "#eef3f0", "#cbddd1"},
    {"Notes Leather", "notes_leather", "#dec9a4", "#2e1b0d", "#fffaf0", "#f6ecd6", "#2e1b0d", "#ecdcbf",
     "#2e1b0d",       "#7a4a2a",       "#fff8ea", "#fff8e8", "#3b2414", "#8a7357", "#f7f1e5", "#f2e6d2",
     "#a59a86",       "#6a6356",       "#2f2c26", "#7a3f12", "#7a6148", "#efe6d4", "#dccbab"},
    {"Notes Sport", "notes_sport", "#e7f0fc", "#12233a", "#ffffff", "#eff5fe", "#12233a", "#e5eefb",
     "#12233a",     "#1f6fd6",     "#ffffff", "#12233a", "#ffffff", "#6c7d93", "#f5f8fd", "#edf3fc",
     "#a0a7b0",     "#676b71",     "#2e3032", "#1659bd", "#6c7d93", "#eef2f7", "#d6e2f1"},
    {"Notes Wood", "notes_wood", "#eedcba", "#36260f", "#fffdf7", "#f8efdc", "#36260f", "#f1e4c9",
     "#36260f",    "#93602d",    "#ffffff", "#fff9ea", "#36260f", "#85735a", "#f9f4e9", "#f5ecd9",
     "#a9a08d",    "#6c675a",    "#302e28", "#7a4f22", "#85735a", "#f3ecde", "#efe5d1"},
    {"Sapphire", "sapphire", "#101c33", "#dce7f7", "#0d1829", "#13223a", "#e6eefb", "#1f3760",
     "#e6eefb",  "#2a62b8",  "#ffffff", "#eaf2ff", "#0b1527", "#7d8ca6", "#6d7d98", "#4c5f80",
     "#192c4d",  "#111e35",  "#000000", "#8cc0ff", "#7d8ca6", "#141d2c", "#1a2639"},
    {"The Frog", "the_frog", "#e7f6cd", "#1a300b", "#ffffff", "#f1fadf", "#1a300b", "#e8f5d2",
     "#1a300b",  "#497a1b",  "#ffffff", "#fbfff3", "#1a300b", "#6f8060", "#f6fbed", "#eff8e0",
     "#a2ac93",  "#686e5e",  "#2e312a", "#3d6b16", "#6f8060", "#f1f5ea", "#e5efd5"},
    {"Ubuntu",  "ubuntu",  "#f2f1f0", "#2b2b2b", "#ffffff", "#f7f6f5", "#2b2b2b", "#e6e3e0",
     "#2b2b2b", "#c34113", "#ffffff", "#2c001e", "#ffffff", "#817c78", "#f5f4f3", "#eeebe9",
     "#a19f9d", "#676665", "#2e2d2d", "#b03d0f", "#8a8683", "#f2f1f0", "#efedeb"},
    {"Vista",   "vista",   "#e0ecf8", "#15202c", "#ffffff", "#f2f7fd", "#15202c", "#e9e9e9",
     "#000000", "#2872c8", "#ffffff", "#f7f8fc", "#3b3b3b", "#6d7883", "#f6f6f6", "#f0f0f0",
     "#a3a3a3", "#696969", "#2f2f2f", "#0066cc", "#7b8591", "#f4f4f4", "#f4f4f4"},
    {"Wood",    "wood",    "#c2a076", "#1f1206", "#fbf5ea", "#f1e6d3", "#1f1206", "#d9c3a2",
     "#1f1206", "#5a3a22", "#ffffff", "#fff7e6", "#1f1206", "#7a6350", "#f0e7da", "#e4d5be",
     "#988871", "#625849", "#2b2720", "#6b2f0c", "#5e4630", "#e6dac7", "#c7ae8d"},
};

const SkinDef* FindSkin(const QString& name)
{
    for (const SkinDef& def : kSkins) {
        if (name == QLatin1String(def.name))
            return &def;
    }
    return nullptr;
}

QPalette MakePalette(const SkinDef& d)
{
    QPalette pal;
    const auto set = [&pal](QPalette::ColorRole role, const char* hex) {
        pal.setColor(role, QColor(QLatin1String(hex)));
    };
    set(QPalette::Window, d.window);
    set(QPalette::WindowText, d.windowText);
    set(QPalette::Base, d.base);
    set(QPalette::AlternateBase, d.alternateBase);
    set(QPalette::Text, d.text);
    set(QPalette::Button, d.button);
    set(QPalette::ButtonText, d.buttonText);
    set(QPalette::BrightText, "#ff3b30");
    set(QPalette::Highlight, d.highlight);
    set(QPalette::HighlightedText, d.highlightedText);
    set(QPalette::ToolTipBase, d.toolTipBase);
    set(QPalette::ToolTipText, d.toolTipText);
    set(QPalette::PlaceholderText, d.placeholderText);
    set(QPalette::Light, d.light);
    set(QPalette::Midlight, d.midlight);
    set(QPalette::Mid, d.mid);
    set(QPalette::Dark, d.dark);
    set(QPalette::Shadow, d.shadow);
    set(QPalette::Link, d.link);
    set(QPalette::LinkVisited, d.link);

    // Qt would otherwise derive disabled colours that vanish on dark skins and look enabled on light ones.
    const QColor disabledText(QLatin1String(d.disabledText));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    pal.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    pal.setColor(QPalette::Disabled, QPalette::Base, QColor(QLatin1String(d.disabledBase)));
    pal.setColor(QPalette::Disabled, QPalette::Button, QColor(QLatin1String(d.disabledButton)));
    pal.setColor(QPalette::Disabled, QPalette::Highlight, disabledText);
    pal.setColor(QPalette::Disabled, QPalette::HighlightedText, QColor(QLatin1String(d.disabledBase)));
    QColor placeholderDisabled = disabledText;
    placeholderDisabled.setAlpha(160);
    pal.setColor(QPalette::Disabled, QPalette::PlaceholderText, placeholderDisabled);
    return pal;
}

QString LoadStyleSheet(const SkinDef& d)
{
    QFile file(QStringLiteral(":/skins/%1.qss").arg(QLatin1String(d.file)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning("Skin style sheet %s is missing from the resources", qPrintable(file.fileName()));
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

QStringList SkinNames()
{
    QStringList names;
    names.reserve(int(std::size(kSkins)));
    for (const SkinDef& def : kSkins)
        names << QString::fromLatin1(def.name);
    return names;
}

bool IsKnownSkin(const QString& name)
{
    return FindSkin(name) != nullptr;
}

void ApplySkin(QApplication& app, const QString& name, bool active)
{
    InitSkinResourcesOnce();

    // Every skin is drawn on top of Fusion: it is the one built-in style that honours palettes and style
    // sheets the same way on every platform, so a skin looks identical wherever the program runs.
    QApplication::setStyle(QStringLiteral("Fusion"));

    const SkinDef* def = active ? FindSkin(name) : nullptr;
    if (!def) {
        QApplication::setPalette(QApplication::style()->standardPalette());
        app.setStyleSheet(QString());
        return;
    }
    QApplication::setPalette(MakePalette(*def));
    app.setStyleSheet(LoadStyleSheet(*def));
}
