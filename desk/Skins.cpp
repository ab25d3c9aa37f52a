#include "Skins.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QtGlobal>

#include <iterator>

// Resources compiled into a static library are dropped by the linker unless something references their
// initialisers. Naming them here keeps the skin files and the icon set in every executable that shows a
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

struct SkinDef
{
    const char* name;
    const char* file; // base name of the .palette under :/skins
};

// Kept in menu order; SkinNames() is derived from this table so the two can never drift apart. A new skin is
// one line here and its palette file in desk/skins.
constexpr SkinDef kSkins[] = {
    {"Cold", "cold"},
    {"Emerald", "emerald"},
    {"Notes Leather", "notes_leather"},
    {"Notes Sport", "notes_sport"},
    {"Notes Wood", "notes_wood"},
    {"Sapphire", "sapphire"},
    {"The Frog", "the_frog"},
    {"Ubuntu", "ubuntu"},
    {"Vista", "vista"},
    {"Wood", "wood"},
};

// The palette matters even with a style sheet: Fusion still paints check marks, arrows, focus rings, the
// calendar popup and every widget the sheets do not mention from it. A role whose colour the sheet uses too
// takes that slot's value, so the two cannot disagree; the others are named role.<name>.
struct RoleKey
{
    const char* key;
    QPalette::ColorRole role;
};
constexpr RoleKey kRoles[] = {
    {"role.window", QPalette::Window},
    {"windowText", QPalette::WindowText},
    {"fieldBackground", QPalette::Base},
    {"fieldAlternateBackground", QPalette::AlternateBase},
    {"fieldText", QPalette::Text},
    {"role.button", QPalette::Button},
    {"role.buttonText", QPalette::ButtonText},
    {"accent", QPalette::Highlight},
    {"accentText", QPalette::HighlightedText},
    {"toolTipBackground", QPalette::ToolTipBase},
    {"toolTipText", QPalette::ToolTipText},
    {"role.placeholderText", QPalette::PlaceholderText},
    {"role.light", QPalette::Light},
    {"role.midlight", QPalette::Midlight},
    {"role.mid", QPalette::Mid},
    {"role.dark", QPalette::Dark},
    {"role.shadow", QPalette::Shadow},
    {"role.link", QPalette::Link},
};
constexpr const char* kDisabledText = "fieldDisabledText";
constexpr const char* kDisabledBase = "fieldDisabledBackground";
constexpr const char* kDisabledButton = "buttonDisabledBackground";

const SkinDef* FindSkin(const QString& name)
{
    for (const SkinDef& def : kSkins) {
        if (name == QLatin1String(def.name))
            return &def;
    }
    return nullptr;
}

QString ReadResource(const QString& path)
{
    InitSkinResourcesOnce();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Colour roles are looked up through here so that a role the palette file lacks is reported like a slot.
class Values
{
public:
    explicit Values(QHash<QString, QString> values) : m_values(std::move(values)) {}

    QString take(const QString& name)
    {
        const auto it = m_values.constFind(name);
        if (it == m_values.constEnd()) {
            if (!m_missing.contains(name))
                m_missing << name;
            return {};
        }
        m_used.insert(name);
        return *it;
    }
    QColor colour(const char* name) { return QColor(take(QLatin1String(name))); }

    QStringList missing() const { return m_missing; }
    QStringList unused() const
    {
        QStringList names;
        for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
            if (!m_used.contains(it.key()))
                names << it.key();
        }
        names.sort();
        return names;
    }

private:
    QHash<QString, QString> m_values;
    QSet<QString> m_used;
    QStringList m_missing;
};

QPalette MakePalette(Values& v)
{
    QPalette pal;
    for (const RoleKey& r : kRoles)
        pal.setColor(r.role, v.colour(r.key));
    pal.setColor(QPalette::BrightText, QColor(QStringLiteral("#ff3b30")));
    pal.setColor(QPalette::LinkVisited, pal.color(QPalette::Link));

    // Qt would otherwise derive disabled colours that vanish on dark skins and look enabled on light ones.
    const QColor disabledText = v.colour(kDisabledText);
    const QColor disabledBase = v.colour(kDisabledBase);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    pal.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    pal.setColor(QPalette::Disabled, QPalette::Base, disabledBase);
    pal.setColor(QPalette::Disabled, QPalette::Button, v.colour(kDisabledButton));
    pal.setColor(QPalette::Disabled, QPalette::Highlight, disabledText);
    pal.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledBase);
    QColor placeholderDisabled = disabledText;
    placeholderDisabled.setAlpha(160);
    pal.setColor(QPalette::Disabled, QPalette::PlaceholderText, placeholderDisabled);
    return pal;
}

QString FillSlots(const QString& sheet, Values& v)
{
    static const QRegularExpression slot(QStringLiteral("@([A-Za-z][A-Za-z0-9]*)"));
    QString out;
    out.reserve(sheet.size() * 2);
    qsizetype from = 0;
    for (const QRegularExpressionMatch& m : slot.globalMatch(sheet)) {
        out += QStringView(sheet).mid(from, m.capturedStart() - from);
        const QString value = v.take(m.captured(1));
        // A slot without a value stays as written: the sheet then shows plainly what is missing.
        out += value.isNull() ? m.captured() : value;
        from = m.capturedEnd();
    }
    out += QStringView(sheet).mid(from);
    return out;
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

QString SkinTemplateText()
{
    return ReadResource(QStringLiteral(":/skins/template.qss"));
}

QString SkinPaletteText(const QString& name)
{
    const SkinDef* def = FindSkin(name);
    return def ? ReadResource(QStringLiteral(":/skins/%1.palette").arg(QLatin1String(def->file))) : QString();
}

SkinLook BuildSkinLook(const QString& templateText, const QString& paletteText)
{
    QHash<QString, QString> values;
    QString ownRules;
    bool inRules = false;
    for (const QString& raw : paletteText.split(u'\n')) {
        if (inRules) {
            ownRules += raw + u'\n';
            continue;
        }
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line == u"[rules]") {
            inRules = true;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }

    Values v(std::move(values));
    SkinLook look;
    look.palette = MakePalette(v);
    look.styleSheet = FillSlots(templateText, v) + u'\n' + FillSlots(ownRules, v);
    look.missing = v.missing();
    look.unused = v.unused();
    return look;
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
    const SkinLook look = BuildSkinLook(SkinTemplateText(), SkinPaletteText(name));
    if (!look.missing.isEmpty())
        qWarning("Skin %s leaves unfilled: %s", def->name,
                 qPrintable(look.missing.join(QStringLiteral(", "))));
    QApplication::setPalette(look.palette);
    app.setStyleSheet(look.styleSheet);
}
