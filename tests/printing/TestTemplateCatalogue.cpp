#include "TestSupport.h"

#include "AppPaths.h"
#include "Layout.h"
#include "LayoutDocument.h"
#include "SearchFileBoxes.h"
#include "ufrmTemplate.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

QStringList gridNames(QTableWidget* grid)
{
    QStringList names;
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (grid->item(row, 0)->text() != QString::number(row + 1))
            return {QStringLiteral("bad number in row %1").arg(row)};
        names << grid->item(row, 1)->text();
    }
    return names;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestTemplateCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listingRules_data();
    void listingRules();
    void comboBoxSelectsTheFirstName();
    void missingFolderListsNothing();
    void windowListsRefreshesAndOpens();
    void aFolderNothingOpensIsNamed();
    void doubleClickOpensTheRowsFile();
    void layoutFilesMadeInTheCatalogue();

private:
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
};

void TestTemplateCatalogue::init()
{
    m_folder = std::make_unique<TempProgramFolder>(false);
    m_prompts = std::make_unique<RecordingPrompts>();
}

void TestTemplateCatalogue::cleanup()
{
    m_prompts.reset();
    m_folder.reset();
}

void TestTemplateCatalogue::listingRules_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("upper-case extension, other files, a folder")
        << QStringList{QStringLiteral("收据A.fr3"), QStringLiteral("收据B.FR3"), QStringLiteral("notes.txt"),
                       QStringLiteral("old.fr3/")}
        << QStringList{QStringLiteral("收据A")};
    QTest::newRow("extension inside the name")
        << QStringList{QStringLiteral("x.fr3y.fr3")} << QStringList{QStringLiteral("x.fr3y")};
    QTest::newRow("extension alone") << QStringList{QStringLiteral(".fr3")} << QStringList{QString()};
}

void TestTemplateCatalogue::listingRules()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    for (const QString& file : files) {
        if (file.endsWith(u'/'))
            QDir().mkpath(AppPaths::templateFolder() + u'/' + file);
        else
            m_folder->writeFile(QStringLiteral("Data/Template/") + file, "<TfrxReport/>");
    }
    QCOMPARE(sorted(TemplateNames()), sorted(expected));
    QTableWidget grid(0, 2);
    BindTemplateGrid(&grid);
    QCOMPARE(sorted(gridNames(&grid)), sorted(expected));
    // Without a filter and without cutting, every file is listed by its whole name.
    QStringList all = SearchFileNames(AppPaths::templateFolder(), false, QString());
    QCOMPARE(all.size(), int(std::count_if(files.begin(), files.end(),
                                           [](const QString& f) { return !f.endsWith(u'/'); })));
}

void TestTemplateCatalogue::comboBoxSelectsTheFirstName()
{
    m_folder->writeFile(QStringLiteral("Data/Template/a.fr3"), "x");
    m_folder->writeFile(QStringLiteral("Data/Template/b.fr3"), "x");
    QComboBox box;
    box.addItem(QStringLiteral("old"));
    BindTemplateComboBox(&box);
    QCOMPARE(box.count(), 2);
    QCOMPARE(box.currentIndex(), 0);
    QVERIFY(!box.currentText().isEmpty());
    QCOMPARE(sorted({box.itemText(0), box.itemText(1)}),
             (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

void TestTemplateCatalogue::missingFolderListsNothing()
{
    QDir(AppPaths::templateFolder()).removeRecursively();
    QComboBox box;
    box.addItem(QStringLiteral("old"));
    BindTemplateComboBox(&box);
    QCOMPARE(box.count(), 0);
    QCOMPARE(box.currentIndex(), -1);
    TfrmTemplate window;
    QCOMPARE(window.grid()->rowCount(), 0);
    window.btnOpenFolderClick();
    QVERIFY(m_prompts->opened.isEmpty());
    QVERIFY(m_prompts->boxes.isEmpty());
}

// Without a program that opens folders, the button says where the layouts are, to be opened by hand.
void TestTemplateCatalogue::aFolderNothingOpensIsNamed()
{
    TfrmTemplate window;
    window.show();
    m_prompts->shellOpens = false;
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnOpenFolder")), Qt::LeftButton);
    QCOMPARE(m_prompts->opened, QList<QUrl>{QUrl::fromLocalFile(AppPaths::templateFolder())});
    QCOMPARE(m_prompts->boxes.size(), 1);
    QVERIFY(m_prompts->boxes[0].text.contains(QDir::toNativeSeparators(AppPaths::templateFolder())));
}

void TestTemplateCatalogue::windowListsRefreshesAndOpens()
{
    m_folder->writeFile(QStringLiteral("Data/Template/一.fr3"), "x");
    TfrmTemplate window;
    QCOMPARE(window.windowTitle(), QStringLiteral("打印模板"));
    QTableWidget* grid = window.grid();
    QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("序号"));
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("模板名称"));
    QCOMPARE(gridNames(grid), QStringList{QStringLiteral("一")});
    m_folder->writeFile(QStringLiteral("Data/Template/二.fr3"), "x");
    QCOMPARE(grid->rowCount(), 1); // listed once; a new file shows after a refresh
    window.btnRefreshClick();
    const QStringList once = gridNames(grid);
    window.btnRefreshClick();
    QCOMPARE(gridNames(grid), once);
    QCOMPARE(sorted(once), sorted({QStringLiteral("一"), QStringLiteral("二")}));
    window.btnOpenFolderClick();
    QCOMPARE(m_prompts->opened, QList<QUrl>{QUrl::fromLocalFile(AppPaths::templateFolder())});
    window.resize(900, 600);
    window.show();
    QTest::qWait(20);
    QCOMPARE(grid->columnWidth(0), 60);
    QCOMPARE(grid->columnWidth(1), grid->width() - 90);
}

void TestTemplateCatalogue::doubleClickOpensTheRowsFile()
{
    m_folder->writeFile(QStringLiteral("Data/Template/x.fr3y.fr3"), "x");
    TfrmTemplate window;
    QStringList opened;
    window.setDesignerOpener([&](const QString& path) { opened << path; });
    window.grid()->setCurrentCell(0, 1);
    window.sgDblClick();
    QCOMPARE(opened, QStringList{AppPaths::templateFolder() + QStringLiteral("/x.fr3y.fr3")});
}

// New, copy, rename and delete through the catalogue's buttons, the answers through the prompt seam; the list
// in name order, digit runs as numbers.
void TestTemplateCatalogue::layoutFilesMadeInTheCatalogue()
{
    for (const char* name : {"b", "a10", "a9"})
        m_folder->writeFile(QStringLiteral("Data/Template/%1.fr3").arg(QLatin1String(name)), "<TfrxReport/>");
    TfrmTemplate window;
    QStringList opened;
    window.setDesignerOpener([&](const QString& path) { opened << path; });
    QCOMPARE(gridNames(window.grid()), (QStringList{"a9", "a10", "b"}));
    auto press = [&](const char* name) {
        auto* button = window.findChild<QPushButton*>(QLatin1String(name));
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    auto select = [&](const QString& name) {
        const QStringList names = gridNames(window.grid());
        window.grid()->setCurrentCell(int(names.indexOf(name)), 1);
    };
    const QString folder = AppPaths::templateFolder() + u'/';

    // 新建: a half sheet under a name of the clerk's, opened in the designer at once.
    m_prompts->choice = 1;
    m_prompts->textAnswers = {QStringLiteral("学费收据")};
    press("btnNew");
    QCOMPARE(opened, QStringList{folder + QStringLiteral("学费收据.fr3")});
    QString error;
    const std::optional<report::LayoutDocument> made =
        report::ReadLayoutFile(folder + QStringLiteral("学费收据.fr3"), &error);
    QVERIFY2(made, qPrintable(error));
    const report::Layout layout = report::CompileLayout(*made);
    QCOMPARE(layout.pages.size(), size_t(1));
    QCOMPARE(layout.pages[0].paperHeight, 148.5);
    QStringList bands;
    for (const report::BandDef& band : layout.pages[0].bands)
        bands << band.dataSet;
    QVERIFY2(bands.contains(QStringLiteral("detail")), qPrintable(bands.join(u',')));
    // Money prints with its two decimals.
    int amounts = 0;
    for (const report::BandDef& band : layout.pages[0].bands) {
        for (const report::ObjectDef& o : band.objects) {
            if (o.text.contains(QStringLiteral("SubTotal")) ||
                o.text.contains(QStringLiteral("TotalMoney\""))) {
                QCOMPARE(o.formatString, QStringLiteral("%2.2n"));
                ++amounts;
            }
        }
    }
    QCOMPARE(amounts, 2);
    QCOMPARE(gridNames(window.grid()).size(), 4);

    // The same name again, or one that is no file name, is refused with a word; nothing is written.
    const QByteArray before = [&] {
        QFile f(folder + QStringLiteral("学费收据.fr3"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    m_prompts->boxes.clear();
    m_prompts->textAnswers = {QStringLiteral("学费收据")};
    press("btnNew");
    m_prompts->textAnswers = {QStringLiteral("a/b")};
    press("btnNew");
    QCOMPARE(m_prompts->boxes.size(), 6); // twice the paper, the name and the refusal
    QVERIFY(m_prompts->boxes[2].text.contains(QStringLiteral("学费收据")));
    QVERIFY(m_prompts->boxes[5].text.contains(QStringLiteral("a/b")));
    QCOMPARE(gridNames(window.grid()).size(), 4);
    QFile same(folder + QStringLiteral("学费收据.fr3"));
    QVERIFY(same.open(QIODevice::ReadOnly));
    QCOMPARE(same.readAll(), before);

    // 复制 under a new name, offered as a copy of the selected one.
    select(QStringLiteral("学费收据"));
    m_prompts->textAnswers = {QStringLiteral("学费收据二")};
    press("btnCopy");
    QCOMPARE(m_prompts->textOffers.last(), QStringLiteral("学费收据（副本）"));
    QFile copy(folder + QStringLiteral("学费收据二.fr3"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), before);

    // 重命名: the old name is gone, the new one listed and selected.
    select(QStringLiteral("学费收据二"));
    m_prompts->textAnswers = {QStringLiteral("旧收据")};
    press("btnRename");
    QVERIFY(!QFile::exists(folder + QStringLiteral("学费收据二.fr3")));
    QVERIFY(QFile::exists(folder + QStringLiteral("旧收据.fr3")));
    QCOMPARE(window.currentTemplatePath(), folder + QStringLiteral("旧收据.fr3"));

    // 删除 asks, No the default; No keeps the file, Yes removes it.
    m_prompts->answer = false;
    press("btnDelete");
    QCOMPARE(m_prompts->defaultYes.last(), false);
    QVERIFY(QFile::exists(folder + QStringLiteral("旧收据.fr3")));
    m_prompts->answer = true;
    press("btnDelete");
    QVERIFY(!QFile::exists(folder + QStringLiteral("旧收据.fr3")));
    QVERIFY(!gridNames(window.grid()).contains(QStringLiteral("旧收据")));
}

QTEST_MAIN(TestTemplateCatalogue)
#include "TestTemplateCatalogue.moc"
