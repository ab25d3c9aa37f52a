#include "PrinterPaper.h"

#include "IniHelper.h"
#include "LanguageHelper.h"
#include "Prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <memory>

namespace {

const QString kPaperSection = QStringLiteral("PrintPaper");

// A key names the layout and the printer; neither may bring the INI file's own separators into it.
QString escapedKeyPart(QString text)
{
    text.replace(u'%', QStringLiteral("%25"));
    text.replace(u'=', QStringLiteral("%3D"));
    text.replace(u'|', QStringLiteral("%7C"));
    text.replace(u'\n', QStringLiteral("%0A"));
    text.replace(u'\r', QStringLiteral("%0D"));
    return text;
}

QString paperKey(const QString& layoutName, const QString& printerName)
{
    return escapedKeyPart(layoutName) + u'|' + escapedKeyPart(printerName);
}

// The page setup inside the print dialog's printer properties, filled through the same boxes a person uses.
bool fillPageSetup(QDialog& properties, const QPageLayout& paper)
{
    auto* sizes = properties.findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
    auto* turn = properties.findChild<QRadioButton*>(paper.orientation() == QPageLayout::Landscape
                                                         ? QStringLiteral("landscape")
                                                         : QStringLiteral("portrait"));
    auto* width = properties.findChild<QDoubleSpinBox*>(QStringLiteral("pageWidth"));
    auto* height = properties.findChild<QDoubleSpinBox*>(QStringLiteral("pageHeight"));
    auto* units = properties.findChild<QComboBox*>(QStringLiteral("unitCombo"));
    if (!sizes || !turn || !width || !height)
        return false;
    turn->click();
    int custom = -1;
    const QPageSize wanted = paper.pageSize();
    for (int i = 0; i < sizes->count(); ++i) {
        const QVariant data = sizes->itemData(i);
        if (!data.canConvert<QPageSize>()) {
            custom = i;
            continue;
        }
        const QPageSize offered = data.value<QPageSize>();
        if (offered.isEquivalentTo(wanted) ||
            (wanted.id() != QPageSize::Custom && offered.id() == wanted.id())) {
            sizes->setCurrentIndex(i);
            return true;
        }
    }
    if (custom < 0)
        return false;
    sizes->setCurrentIndex(custom);
    // The boxes hold the paper as it is turned, in the unit the dialog shows.
    QPageLayout::Unit unit = QPageLayout::Millimeter;
    if (units && units->currentData().canConvert<QPageLayout::Unit>())
        unit = units->currentData().value<QPageLayout::Unit>();
    const QSizeF size = paper.fullRect(unit).size();
    width->setValue(size.width());
    height->setValue(size.height());
    return true;
}

// Catches the printer properties the moment they are made for the print dialog, fills their page setup and
// closes them again before anyone sees them. Only the properties window itself is touched: a box the toolkit
// opens over them (a conflict among the printer's options) is left to the user.
class PropertiesFiller : public QObject
{
public:
    PropertiesFiller(const QPageLayout& paper, std::shared_ptr<bool> filled)
        : m_paper(paper), m_filled(std::move(filled))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Polish || !watched->inherits("QPrintPropertiesDialog"))
            return false;
        auto* properties = qobject_cast<QDialog*>(watched);
        if (!properties)
            return false;
        properties->setAttribute(Qt::WA_DontShowOnScreen);
        QTimer::singleShot(0, properties, [properties, paper = m_paper, filled = m_filled] {
            *filled = fillPageSetup(*properties, paper);
            if (*filled)
                properties->accept();
            // Properties that refuse to close as filled keep what they had, and must not stay open unseen.
            if (properties->isVisible())
                properties->reject();
            // The same window opens when the user presses Properties: then it is to be seen.
            properties->setAttribute(Qt::WA_DontShowOnScreen, false);
        });
        return false;
    }

private:
    QPageLayout m_paper;
    std::shared_ptr<bool> m_filled;
};

QString millimetres(double value)
{
    return QString::number(value, 'f', value == std::floor(value) ? 0 : 1);
}

} // namespace

bool SamePaper(const QPageLayout& a, const QPageLayout& b)
{
    const QSizeF sa = a.pageSize().size(QPageSize::Millimeter);
    const QSizeF sb = b.pageSize().size(QPageSize::Millimeter);
    return qAbs(sa.width() - sb.width()) <= 1.0 && qAbs(sa.height() - sb.height()) <= 1.0 &&
           a.orientation() == b.orientation();
}

std::optional<QPageLayout> RememberedPaper(const QString& layoutName, const QString& printerName)
{
    const QString text = ReadIniString(kPaperSection, paperKey(layoutName, printerName), QString());
    // "148x210,Portrait": the paper upright in millimetres, then how it is turned.
    const QStringList parts = text.split(u',');
    const QStringList sides = parts.value(0).split(u'x');
    bool widthOk = false;
    bool heightOk = false;
    const double width = sides.value(0).toDouble(&widthOk);
    const double height = sides.value(1).toDouble(&heightOk);
    if (parts.size() != 2 || sides.size() != 2 || !widthOk || !heightOk || width < 10 || height < 10 ||
        width > 2000 || height > 2000)
        return std::nullopt;
    const QPageSize size(QSizeF(width, height), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    const bool landscape = parts.value(1).compare(QStringLiteral("Landscape"), Qt::CaseInsensitive) == 0;
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Millimeter);
}

void RememberPaper(const QString& layoutName, const QString& printerName, const QPageLayout& chosen,
                   const QPageLayout& own)
{
    const QString key = paperKey(layoutName, printerName);
    const bool remembered = !ReadIniString(kPaperSection, key, QString()).isEmpty();
    if (SamePaper(chosen, own)) {
        if (remembered)
            WriteIniString(kPaperSection, key, QString());
        return;
    }
    const QSizeF upright = chosen.pageSize().size(QPageSize::Millimeter);
    WriteIniString(kPaperSection, key,
                   QStringLiteral("%1x%2,%3")
                       .arg(upright.width())
                       .arg(upright.height())
                       .arg(chosen.orientation() == QPageLayout::Landscape ? QStringLiteral("Landscape")
                                                                           : QStringLiteral("Portrait")));
}

bool PresetDialogPaper(QPrintDialog& dialog, const QPageLayout& paper)
{
    auto* properties = dialog.findChild<QPushButton*>(QStringLiteral("properties"));
    if (!properties || !properties->isEnabled())
        return false;
    auto filled = std::make_shared<bool>(false);
    PropertiesFiller filler(paper, filled);
    qApp->installEventFilter(&filler);
    properties->click();
    qApp->removeEventFilter(&filler);
    return *filled;
}

PaperFit FitOnPaper(const QSizeF& pageSize, const QPageLayout& paper)
{
    constexpr double tolerance = 1.0;
    const QSizeF size = paper.fullRect(QPageLayout::Millimeter).size();
    const auto holds = [&](const QSizeF& sheet) {
        return pageSize.width() <= sheet.width() + tolerance &&
               pageSize.height() <= sheet.height() + tolerance;
    };
    if (holds(size))
        return PaperFit::Fits;
    if (holds(size.transposed()))
        return PaperFit::FitsTurned;
    return PaperFit::TooSmall;
}

SmallPaper SettleSmallPaper(QPrinter& printer, const QSizeF& pageSize)
{
    const QPageLayout paper = printer.pageLayout();
    const PaperFit fit = FitOnPaper(pageSize, paper);
    if (fit == PaperFit::Fits)
        return SmallPaper::Print;
    const bool portrait = paper.orientation() == QPageLayout::Portrait;
    const QSizeF sheet = paper.fullRect(QPageLayout::Millimeter).size();
    const QString text = TranslatePattern(
        QStringLiteral("所选的纸张放不下收据。\n纸张：%1（%2，%3 × %4 毫米）；收据：%5 × %6 毫米。\n"
                       "照原样打印，收据的号码、金额等会有一部分印不出来。"),
        paper.pageSize().name(), TranslateText(portrait ? QStringLiteral("纵向") : QStringLiteral("横向")),
        millimetres(sheet.width()), millimetres(sheet.height()), millimetres(pageSize.width()),
        millimetres(pageSize.height()));
    QStringList choices;
    if (fit == PaperFit::FitsTurned)
        choices << (portrait ? QStringLiteral("转为横向打印") : QStringLiteral("转为纵向打印"));
    choices << QStringLiteral("缩小到纸张上打印");
    const int answer = AskChoice(text, choices, 0);
    if (answer < 0)
        return SmallPaper::Cancel;
    if (fit == PaperFit::FitsTurned && answer == 0) {
        printer.setPageOrientation(portrait ? QPageLayout::Landscape : QPageLayout::Portrait);
        return SmallPaper::Print;
    }
    return SmallPaper::Shrink;
}
