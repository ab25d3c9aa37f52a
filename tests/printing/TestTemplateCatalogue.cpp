#include "TestSupport.h"

#include "AppPaths.h"
#include "SearchFileHelper.h"
#include "ufrmTemplate.h"

#include <QComboBox>
#include <QDir>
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

QTEST_MAIN(TestTemplateCatalogue)
#include "TestTemplateCatalogue.moc"
