// Every skin is the shared template filled from its palette file; every window is drawn in every skin.
#include "AppWindows.h"

#include "CurrentUser.h"
#include "Skins.h"
#include "TestSupport.h"
#include "ufrmMain.h"
#include <memory>

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <cmath>

class TestSkins : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppWindows> m_app; // the windows of the start being played

private slots:
    void paletteFillsTheTemplate_data();
    void paletteFillsTheTemplate();
    void missingValueIsCaught_data();
    void missingValueIsCaught();
    void everyWindowDrawsInEverySkin();
    void whatClerksReadHasContrast_data();
    void whatClerksReadHasContrast();
};

namespace {

QSet<QString> slotsOf(const QString& sheet)
{
    static const QRegularExpression slot(QStringLiteral("@([A-Za-z][A-Za-z0-9]*)"));
    QSet<QString> names;
    for (const QRegularExpressionMatch& m : slot.globalMatch(sheet))
        names.insert(m.captured(1));
    return names;
}

// The palette file without the line that defines `name`.
QString withoutLine(const QString& paletteText, const QString& name)
{
    QStringList lines = paletteText.split(u'\n');
    const QRegularExpression definition(u'^' + QRegularExpression::escape(name) + QStringLiteral("\\s*="));
    const qsizetype before = lines.size();
    lines.removeIf([&](const QString& line) { return definition.match(line).hasMatch(); });
    return lines.size() == before - 1 ? lines.join(u'\n') : QString();
}

// The value of one slot of a palette file ("" when it has none).
QString slotValue(const QString& paletteText, const QString& name)
{
    const QRegularExpression line(QStringLiteral("(?:^|\n)") + QRegularExpression::escape(name) +
                                  QStringLiteral("\\s*=\\s*([^\n]*)"));
    return line.match(paletteText).captured(1).trimmed();
}

// Every colour a value names (both ends of a gradient).
QList<QColor> coloursIn(const QString& value)
{
    static const QRegularExpression hex(QStringLiteral("#[0-9a-fA-F]{6}"));
    QList<QColor> colours;
    for (const QRegularExpressionMatch& m : hex.globalMatch(value))
        colours << QColor(m.captured(0));
    return colours;
}

// WCAG's contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

void TestSkins::paletteFillsTheTemplate_data()
{
    QTest::addColumn<QString>("skin");
    for (const QString& skin : SkinNames())
        QTest::newRow(qPrintable(skin)) << skin;
}

void TestSkins::paletteFillsTheTemplate()
{
    QFETCH(QString, skin);
    const QString templateText = SkinTemplateText();
    const QString paletteText = SkinPaletteText(skin);
    QVERIFY(!templateText.isEmpty());
    QVERIFY(!paletteText.isEmpty());

    // Read straight from the file: every slot of the template has its own line in the palette.
    for (const QString& name : slotsOf(templateText)) {
        const QRegularExpression line(QStringLiteral("(^|\n)") + name + QStringLiteral("\\s*="));
        QVERIFY2(paletteText.contains(line), qPrintable(skin + ": no value for " + name));
    }

    const SkinLook look = BuildSkinLook(templateText, paletteText);
    QCOMPARE(look.missing, QStringList());
    QCOMPARE(look.unused, QStringList());
    QVERIFY2(!look.styleSheet.contains(u'@'),
             qPrintable(look.styleSheet.mid(look.styleSheet.indexOf(u'@'), 40)));
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        QVERIFY(look.palette.color(QPalette::Active, QPalette::ColorRole(role)).isValid());
        QVERIFY(look.palette.color(QPalette::Disabled, QPalette::ColorRole(role)).isValid());
    }
}

void TestSkins::missingValueIsCaught_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("inSheet");
    QTest::newRow("slot of a colour") << "Cold"
                                      << "menuBarBackground" << true;
    QTest::newRow("slot of a metric") << "The Frog"
                                      << "buttonRadius" << true;
    QTest::newRow("slot Qt's palette takes too") << "Ubuntu"
                                                 << "accent" << true;
    QTest::newRow("slot the skin's own rules use too") << "Wood"
                                                       << "buttonFocusBorder" << true;
    QTest::newRow("colour role only") << "Sapphire"
                                      << "role.mid" << false;
}

// A palette file that lacks a value: the look names it and the sheet keeps the slot visibly unfilled.
void TestSkins::missingValueIsCaught()
{
    QFETCH(QString, skin);
    QFETCH(QString, name);
    QFETCH(bool, inSheet);
    const QString paletteText = withoutLine(SkinPaletteText(skin), name);
    QVERIFY(!paletteText.isEmpty());

    const SkinLook look = BuildSkinLook(SkinTemplateText(), paletteText);
    QCOMPARE(look.missing, QStringList{name});
    QCOMPARE(look.styleSheet.contains(u'@' + name), inSheet);
    QCOMPARE(look.unused, QStringList());

    // A misspelt slot in the template: the misspelling is missing and the real value goes unused.
    const QString misspelt =
        BuildSkinLook(SkinTemplateText().replace("@accent;", "@acent;"), SkinPaletteText(skin))
            .missing.join(u',');
    QCOMPARE(misspelt, QStringLiteral("acent"));
}

// Every window of the program is drawn in every skin without a style sheet complaint, and each skin is a look
// of its own: no two skins draw the main window's menu bar alike.
void TestSkins::everyWindowDrawsInEverySkin()
{
    TempProgramFolder folder;
    RecordingPrompts prompts;
    CurrentUser = {"admin", "系统管理员", kPowerAdmin};
    QTest::failOnWarning(QRegularExpression(QStringLiteral("[Ss]tyle ?sheet|Skin ")));

    m_app = std::make_unique<AppWindows>();
    m_app->frmMain->resize(995, 657);
    QList<QWidget*> windows{m_app->frmMain};
    for (QWidget* window : m_app->frmMain->findChildren<QWidget*>()) {
        // The program's own windows; menus and list popups are drawn as parts of them.
        if (window->isWindow() && QByteArray(window->metaObject()->className()).startsWith("Tfrm") &&
            window->objectName() != u"TfrmBaseForm")
            windows << window;
    }
    QVERIFY(windows.size() > 10);

    QHash<QString, QImage> menuBars;
    for (const QString& skin : SkinNames()) {
        ApplySkin(*qApp, skin, true);
        QVERIFY(!qApp->styleSheet().contains(u'@'));
        for (QWidget* window : windows) {
            window->show();
            QCoreApplication::processEvents();
            const QImage drawn = window->grab().toImage();
            QVERIFY2(!drawn.isNull() && drawn.size() == window->size(),
                     qPrintable(skin + u' ' + window->metaObject()->className()));
            if (window == m_app->frmMain)
                menuBars.insert(skin, m_app->frmMain->menuBar()->grab().toImage());
            window->hide();
        }
    }
    for (auto a = menuBars.constBegin(); a != menuBars.constEnd(); ++a) {
        for (auto b = std::next(a); b != menuBars.constEnd(); ++b)
            QVERIFY2(a.value() != b.value(), qPrintable(a.key() + " looks like " + b.key()));
    }

    ApplySkin(*qApp, QString(), false);
    QVERIFY(qApp->styleSheet().isEmpty());
    m_app.reset();
}

void TestSkins::whatClerksReadHasContrast_data()
{
    QTest::addColumn<QString>("skin");
    for (const QString& skin : SkinNames())
        QTest::newRow(qPrintable(skin)) << skin;
}

// The texts a clerk reads all day (receipt number, totals and capitals, the fields and lists, buttons, the
// selected row, headings) stand at a contrast of at least 4.5:1 against what they are drawn on, in every
// skin.
void TestSkins::whatClerksReadHasContrast()
{
    QFETCH(QString, skin);
    const QString palette = SkinPaletteText(skin);
    const std::pair<const char*, const char*> pairs[] = {
        {"receiptNumberText", "fieldAlternateBackground"}, // the number box is read-only
        {"totalText", "fieldAlternateBackground"},         // the totals are read-only and disabled
        {"totalText", "fieldDisabledBackground"},          {"fieldText", "fieldBackground"},
        {"fieldText", "fieldAlternateBackground"},         {"buttonText", "buttonBackground"},
        {"tableSelectionText", "tableSelection"},          {"headerText", "headerBackground"},
    };
    for (const auto& [text, ground] : pairs) {
        const QList<QColor> texts = coloursIn(slotValue(palette, QLatin1String(text)));
        const QList<QColor> grounds = coloursIn(slotValue(palette, QLatin1String(ground)));
        QVERIFY2(!texts.isEmpty() && !grounds.isEmpty(),
                 qPrintable(QStringLiteral("%1 or %2 names no colour").arg(text, ground)));
        for (const QColor& t : texts) {
            for (const QColor& g : grounds)
                QVERIFY2(contrast(t, g) >= 4.5, qPrintable(QStringLiteral("%1 %2 on %3 %4: %5:1")
                                                               .arg(text, t.name(), ground, g.name())
                                                               .arg(contrast(t, g), 0, 'f', 2)));
        }
    }
}

QTEST_MAIN(TestSkins)
#include "TestSkins.moc"
