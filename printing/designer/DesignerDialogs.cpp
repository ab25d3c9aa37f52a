/*
 * Three modal editors of the report designer: the text and the font of the first selected memo,
 * and the current page's paper, orientation and margins. Each dialog lives on the stack, reads its
 * starting values from the layout node (or the compiled object for the font), and on OK hands the
 * result to one edit method (setSelectedText, setSelectedFont or setPage), so a cancel leaves the
 * document as it was. Text and font do nothing unless the first selected object is a memo; the
 * page dialog needs a page node.
 */
#include "ReportDesigner.h"

#include "FormTranslation.h"
#include "LanguageHelper.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// The designer's small modal editors: text, font and page.

using namespace report;

void ReportDesigner::editSelectedText()
{
    const QList<Selected> objects = selectedObjects();
    const LayoutNode* node = objects.isEmpty() ? nullptr : objectNode(objects.first());
    // Only the first selected object decides: if it is not a memo, no dialog opens even when memos
    // follow it in the selection.
    if (!node || ObjectKindOf(node->tag) != ObjectKind::Memo)
        return;
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("编辑文本"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(
        new QLabel(QStringLiteral("方括号中的内容为数据字段，例如 [Main.\"ReceiptNO\"]"), &dialog));
    auto* edit = new QPlainTextEdit(&dialog);
    // The editor works with LF line breaks; the accepted text is turned back to CRLF before it is
    // stored, so each line break is written back as CRLF.
    edit->setPlainText(
        QString(node->attr(MemoTextAttribute(*node))).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(460, 240);
    TranslateForm(&dialog);
    // On OK the text goes to every selected memo through setSelectedText; non-memo objects in the
    // selection are skipped there.
    if (dialog.exec() == QDialog::Accepted)
        setSelectedText(edit->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
}

void ReportDesigner::chooseFont()
{
    const QList<Selected> objects = selectedObjects();
    const LayoutNode* node = objects.isEmpty() ? nullptr : objectNode(objects.first());
    if (!node || ObjectKindOf(node->tag) != ObjectKind::Memo)
        return;
    // The starting font is the compiled object's fontSpec, the values the object is laid out with.
    const FontSpec wanted = compiledObject(objects.first()).fontSpec;
    // A layout names the family its own way ("宋体"); the dialog lists the installed faces, so it opens on
    // the face that family is printed with, and says both.
    const QString shownFamily = QFontInfo(QFont(wanted.name)).family();
    QFont initial(shownFamily);
    // The stored height is a negative pixel height at 96 per inch; its absolute value times 72/96
    // gives points, so -16 opens the dialog at 12 pt.
    initial.setPointSizeF(std::abs(wanted.height) * 72.0 / 96.0);
    // style is a bit set: each of the four flags is tested on its own and turned into the matching
    // QFont property.
    initial.setBold(wanted.style & kBold);
    initial.setItalic(wanted.style & kItalic);
    initial.setUnderline(wanted.style & kUnderline);
    initial.setStrikeOut(wanted.style & kStrikeOut);
    QFontDialog dialog(initial, this);
    dialog.setObjectName(QStringLiteral("designerFontDialog"));
    dialog.setWindowTitle(
        shownFamily.compare(wanted.name, Qt::CaseInsensitive) == 0
            ? TranslateText(QStringLiteral("字体"))
            : TranslatePattern(QStringLiteral("字体：%1（以 %2 显示）"), wanted.name, shownFamily));
    // What the dialog itself made of the object's font: OK on it unchanged changes nothing.
    const QFont offered = dialog.currentFont();
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QFont font = dialog.selectedFont();
    FontSpec chosen = wanted;
    // Each property is taken only if the user changed it from what the dialog first offered, so a
    // family shown under a substitute face keeps its stored name when the face is left alone; an
    // empty family falls back to Arial.
    if (font.family() != offered.family())
        chosen.name = font.family().isEmpty() ? QStringLiteral("Arial") : font.family();
    // A changed size goes back to negative pixels: 10.5 pt gives -lround(14.0) = -14.
    if (font.pointSizeF() != offered.pointSizeF())
        chosen.height = -int(std::lround(font.pointSizeF() * 96.0 / 72.0));
    // Getter and flag pairs: a style the user toggled sets or clears just its own bit, and any
    // other bits of style stay as they were.
    const std::pair<bool (QFont::*)() const, int> styles[] = {{&QFont::bold, kBold},
                                                              {&QFont::italic, kItalic},
                                                              {&QFont::underline, kUnderline},
                                                              {&QFont::strikeOut, kStrikeOut}};
    for (const auto& [has, flag] : styles) {
        if ((font.*has)() != (offered.*has)())
            chosen.style = (font.*has)() ? (chosen.style | flag) : (chosen.style & ~flag);
    }
    // Changes that round away add no undo step: 12 pt moved to 12.1 pt gives -lround(16.13) = -16,
    // the same height as before.
    if (chosen.name == wanted.name && chosen.height == wanted.height && chosen.style == wanted.style)
        return;
    setSelectedFont(chosen);
}

void ReportDesigner::choosePage()
{
    // Without a page node there is nothing to set up and no dialog opens.
    LayoutNode* page = pageNode();
    if (!page)
        return;
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("页面设置"));
    auto* form = new QFormLayout(&dialog);
    auto* paper = new QComboBox(&dialog);
    paper->addItems({QStringLiteral("A4 (210 × 297 mm)"), QStringLiteral("自定义")});
    // Every box counts in millimetres with one decimal from 0 up to `max`: 2000 mm for the paper
    // sides, 200 mm for each margin.
    auto spin = [&](double value, double max) {
        auto* s = new QDoubleSpinBox(&dialog);
        s->setRange(0, max);
        s->setDecimals(1);
        s->setValue(value);
        s->setSuffix(QStringLiteral(" mm"));
        return s;
    };
    // The stored Orientation is looked up among the two names, with 0 (portrait) as the fallback
    // index.
    const bool landscape =
        ParseLayoutEnum(page->attr(u"Orientation"),
                        {QStringLiteral("poPortrait"), QStringLiteral("poLandscape")}, 0) == 1;
    auto* width = spin(ParseLayoutNumber(page->attr(u"PaperWidth"), 210), 2000);
    auto* height = spin(ParseLayoutNumber(page->attr(u"PaperHeight"), 297), 2000);
    auto* orientation = new QComboBox(&dialog);
    orientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    // The starting orientation and paper are set before the signal handlers are connected, so
    // loading the stored values neither swaps the sides nor resets them to A4.
    orientation->setCurrentIndex(landscape ? 1 : 0);
    // Any PaperSize other than A4 shows as custom; the width and height boxes keep the stored
    // numbers either way.
    paper->setCurrentIndex(
        int(ParseLayoutNumber(page->attr(u"PaperSize"), kPaperSizeA4)) == kPaperSizeA4 ? 0 : 1);
    auto* left = spin(ParseLayoutNumber(page->attr(u"LeftMargin"), 10), 200);
    auto* right = spin(ParseLayoutNumber(page->attr(u"RightMargin"), 10), 200);
    auto* top = spin(ParseLayoutNumber(page->attr(u"TopMargin"), 10), 200);
    auto* bottom = spin(ParseLayoutNumber(page->attr(u"BottomMargin"), 10), 200);
    form->addRow(QStringLiteral("纸张"), paper);
    form->addRow(QStringLiteral("宽度"), width);
    form->addRow(QStringLiteral("高度"), height);
    form->addRow(QStringLiteral("方向"), orientation);
    form->addRow(QStringLiteral("左边距"), left);
    form->addRow(QStringLiteral("右边距"), right);
    form->addRow(QStringLiteral("上边距"), top);
    form->addRow(QStringLiteral("下边距"), bottom);
    // Choosing A4 fills in its standard sides in the orientation currently chosen (297 × 210 when
    // landscape); choosing custom leaves the numbers for the user.
    connect(paper, &QComboBox::currentIndexChanged, &dialog, [=](int index) {
        if (index != 0)
            return;
        const bool wide = orientation->currentIndex() == 1;
        width->setValue(wide ? 297 : 210);
        height->setValue(wide ? 210 : 297);
    });
    // The file keeps a landscape page with its sides already swapped.
    connect(orientation, &QComboBox::currentIndexChanged, &dialog, [=](int index) {
        // The sides swap only when the orientation disagrees with which side is longer: landscape
        // with 210 × 297 becomes 297 × 210, while a page already 297 × 210 stays as it is.
        const double a = width->value(), b = height->value();
        if ((index == 1) != (a > b)) {
            width->setValue(b);
            height->setValue(a);
        }
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    TranslateForm(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The paper choice becomes kPaperSizeA4 or kPaperSizeCustom; all lengths go to setPage in
    // millimetres as shown in the boxes.
    setPage(width->value(), height->value(), orientation->currentIndex() == 1,
            paper->currentIndex() == 0 ? kPaperSizeA4 : kPaperSizeCustom, left->value(), right->value(),
            top->value(), bottom->value());
}
