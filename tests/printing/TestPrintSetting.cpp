#include "TestSupport.h"

#include "ADOHelper.h"
#include "IniHelper.h"
#include "StatusCountdown.h"
#include "ufrmPrintSetting.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

namespace {

template <typename T> T* control(QWidget& window, const char* name)
{
    T* w = window.findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

QVariant settingColumn(const QString& column)
{
    Query query;
    GetQuery(query, QStringLiteral("select %1 from tb_PrintSetting where id = 1").arg(column));
    return query.next() ? query.value(0) : QVariant();
}

} // namespace

class TestPrintSetting : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadsKeysWithTheirDefaults();
    void loadsTheRow();
    void savesTheRowWithApostrophesAndLines();
    void saveWithoutTheRowFails();
    void chosenPictureLosesItsApostrophes();
    void cancelledDialogShowsTheCurrentPath();
    void savesThePartsPage();
    void copiesBoxTakesDigitsOnly();
    void captionIsResetByTheCountdown();
    void landscapeWarnsWhenTheLayoutIsNotAFullSheet_data();
    void landscapeWarnsWhenTheLayoutIsNotAFullSheet();

private:
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<RecordingPrompts> m_prompts;
};

void TestPrintSetting::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    m_prompts = std::make_unique<RecordingPrompts>();
}

void TestPrintSetting::cleanup()
{
    m_prompts.reset();
    m_folder.reset();
}

void TestPrintSetting::loadsKeysWithTheirDefaults()
{
    WriteIniBool(kMainSection, QStringLiteral("isPortrait"), false);
    WriteIniBool(kMainSection, QStringLiteral("isLian3"), true);
    TfrmPrintSetting window;
    QCOMPARE(window.windowTitle(), QStringLiteral("打印设置"));
    QVERIFY(control<QRadioButton>(window, "rbtnLandscape")->isChecked());
    QVERIFY(!control<QRadioButton>(window, "rbtnPortrait")->isChecked());
    QCOMPARE(control<QLineEdit>(window, "edtPrintCopies")->text(), QStringLiteral("1"));
    QCOMPARE(control<QLineEdit>(window, "edtLian1")->text(), QStringLiteral("①存根联"));
    QCOMPARE(control<QLineEdit>(window, "edtLian2")->text(), QStringLiteral("②客户联"));
    QCOMPARE(control<QLineEdit>(window, "edtLian3")->text(), QStringLiteral("③财务联"));
    QVERIFY(control<QCheckBox>(window, "chkLian1")->isChecked());
    QVERIFY(control<QLineEdit>(window, "edtLian1")->isEnabled());
    QVERIFY(!control<QLineEdit>(window, "edtLian2")->isEnabled());
    QVERIFY(control<QLineEdit>(window, "edtLian3")->isEnabled());
    control<QCheckBox>(window, "chkLian2")->click();
    QVERIFY(control<QLineEdit>(window, "edtLian2")->isEnabled());
    // The first part cannot be switched off.
    QTest::mouseClick(control<QCheckBox>(window, "chkLian1"), Qt::LeftButton);
    QVERIFY(control<QCheckBox>(window, "chkLian1")->isChecked());
}

void TestPrintSetting::loadsTheRow()
{
    QImage logo(30, 10, QImage::Format_RGB32);
    logo.fill(Qt::green);
    const QString logoPath = m_folder->dataPath() + QStringLiteral("/logo.png");
    QVERIFY(logo.save(logoPath));
    ExecFixtureSql(
        QStringLiteral("update tb_PrintSetting set Logo = ?, QRCode = ?, ReceiptTitle = ?, BottomRemark = ?"
                       " where id = 1"),
        {logoPath, QStringLiteral("/no/such/qr.png"), QStringLiteral("学费收据"),
         QStringLiteral("地址：一路\r\n电话：123")});
    TfrmPrintSetting window;
    QCOMPARE(control<QLineEdit>(window, "edtLogo")->text(), logoPath);
    QVERIFY(!control<QLabel>(window, "imgLogo")->pixmap().isNull());
    QCOMPARE(control<QLineEdit>(window, "edtQRCode")->text(), QStringLiteral("/no/such/qr.png"));
    QVERIFY(control<QLabel>(window, "imgQRCode")->pixmap().isNull());
    QCOMPARE(control<QLineEdit>(window, "edtRecepitTitle")->text(), QStringLiteral("学费收据"));
    QPlainTextEdit* remark = control<QPlainTextEdit>(window, "mmBottomRemark");
    QCOMPARE(remark->document()->blockCount(), 2);
    QCOMPARE(remark->toPlainText(), QStringLiteral("地址：一路\n电话：123"));
}

void TestPrintSetting::savesTheRowWithApostrophesAndLines()
{
    TfrmPrintSetting window;
    control<QLineEdit>(window, "edtLogo")->setText(QStringLiteral("  /tmp/o'logo.png \t"));
    control<QLineEdit>(window, "edtQRCode")->setText(QString());
    control<QLineEdit>(window, "edtRecepitTitle")->setText(QStringLiteral(" O'Neil 学校收据 "));
    control<QPlainTextEdit>(window, "mmBottomRemark")->setPlainText(QStringLiteral("\n第一行\n第二行 \n"));
    window.btnSaveBaseClick();
    QVERIFY(window.windowTitle().contains(
        QRegularExpression(QStringLiteral("^打印设置 提示: 保存成功 \\d\\d:\\d\\d:\\d\\d$"))));
    QCOMPARE(settingColumn(QStringLiteral("Logo")).toString(), QStringLiteral("/tmp/o'logo.png"));
    QCOMPARE(settingColumn(QStringLiteral("QRCode")).toString(), QString());
    QCOMPARE(settingColumn(QStringLiteral("ReceiptTitle")).toString(), QStringLiteral("O'Neil 学校收据"));
    QCOMPARE(settingColumn(QStringLiteral("BottomRemark")).toString(), QStringLiteral("第一行\r\n第二行"));
    QCOMPARE(window.logoPath(), QStringLiteral("/tmp/o'logo.png"));
    // The untouched column keeps its delivered text.
    QCOMPARE(settingColumn(QStringLiteral("RightRemark")).toString(),
             QStringLiteral("白联：存根   红联：客户   黄联：财务"));
}

void TestPrintSetting::saveWithoutTheRowFails()
{
    ExecFixtureSql(QStringLiteral("delete from tb_PrintSetting"));
    TfrmPrintSetting window;
    QCOMPARE(control<QLineEdit>(window, "edtRecepitTitle")->text(), QStringLiteral("收 款 收 据"));
    window.btnSaveBaseClick();
    QVERIFY(window.windowTitle().startsWith(QStringLiteral("打印设置 提示: 保存失败 ")));
}

void TestPrintSetting::chosenPictureLosesItsApostrophes()
{
    QImage logo(30, 10, QImage::Format_RGB32);
    logo.fill(Qt::green);
    const QString clean = m_folder->dataPath() + QStringLiteral("/ologo.png");
    QVERIFY(logo.save(clean));
    TfrmPrintSetting window;
    m_prompts->pathToChoose = m_folder->dataPath() + QStringLiteral("/o'logo.png");
    window.imgSelectLogoClick();
    QCOMPARE(window.logoPath(), clean);
    QCOMPARE(control<QLineEdit>(window, "edtLogo")->text(), clean);
    QVERIFY(!control<QLabel>(window, "imgLogo")->pixmap().isNull());
    m_prompts->pathToChoose = m_folder->dataPath() + QStringLiteral("/q'r.png");
    window.imgSelectQRCodeClick();
    QCOMPARE(window.qrCodePath(), m_folder->dataPath() + QStringLiteral("/qr.png"));
    QVERIFY(control<QLabel>(window, "imgQRCode")->pixmap().isNull()); // no such file: the preview stays empty
}

void TestPrintSetting::cancelledDialogShowsTheCurrentPath()
{
    ExecFixtureSql(QStringLiteral("update tb_PrintSetting set Logo = ? where id = 1"),
                   {QStringLiteral("/x/logo.png")});
    TfrmPrintSetting window;
    control<QLineEdit>(window, "edtLogo")->setText(QStringLiteral("typed"));
    m_prompts->pathToChoose.clear();
    window.imgSelectLogoClick();
    QCOMPARE(control<QLineEdit>(window, "edtLogo")->text(), QStringLiteral("/x/logo.png"));
}

void TestPrintSetting::savesThePartsPage()
{
    TfrmPrintSetting window;
    control<QRadioButton>(window, "rbtnLandscape")->setChecked(true);
    control<QLineEdit>(window, "edtPrintCopies")->setText(QStringLiteral("3"));
    control<QLineEdit>(window, "edtLian1")->setText(QStringLiteral("存根"));
    control<QLineEdit>(window, "edtLian2")->setText(QStringLiteral("客户"));
    control<QCheckBox>(window, "chkLian3")->setChecked(true);
    window.btnSaveLianClick();
    QVERIFY(window.windowTitle().startsWith(QStringLiteral("打印设置 提示: 保存成功 ")));
    QCOMPARE(ReadIniBool(kMainSection, QStringLiteral("isPortrait"), true), false);
    QCOMPARE(ReadIniInteger(kMainSection, QStringLiteral("PrintCopies"), 1), 3);
    QCOMPARE(ReadIniBool(kMainSection, QStringLiteral("isLian2"), true), false);
    QCOMPARE(ReadIniBool(kMainSection, QStringLiteral("isLian3"), false), true);
    QCOMPARE(ReadIniString(kMainSection, QStringLiteral("Lian1"), QString()), QStringLiteral("存根"));
    QCOMPARE(ReadIniString(kMainSection, QStringLiteral("Lian2"), QString()), QStringLiteral("客户"));
    // The print-settings row is not touched.
    QCOMPARE(settingColumn(QStringLiteral("ReceiptTitle")).toString(), QStringLiteral("收 款 收 据"));
}

void TestPrintSetting::copiesBoxTakesDigitsOnly()
{
    TfrmPrintSetting window;
    QLineEdit* copies = control<QLineEdit>(window, "edtPrintCopies");
    copies->clear();
    QTest::keyClicks(copies, QStringLiteral("1a-2 .3"));
    QCOMPARE(copies->text(), QStringLiteral("123"));
}

void TestPrintSetting::captionIsResetByTheCountdown()
{
    TfrmPrintSetting window;
    window.btnSaveLianClick();
    QVERIFY(window.windowTitle() != QStringLiteral("打印设置"));
    for (int i = 0; i < 5; ++i)
        window.countdown()->tick();
    QCOMPARE(window.windowTitle(), QStringLiteral("打印设置"));
}

void TestPrintSetting::landscapeWarnsWhenTheLayoutIsNotAFullSheet_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<bool>("warns");
    QTest::newRow("half sheet") << QStringLiteral(
                                       "PaperWidth=\"210\" PaperHeight=\"148.5\" PaperSize=\"256\"")
                                << true;
    QTest::newRow("third sheet") << QStringLiteral("PaperWidth=\"210\" PaperHeight=\"99\" PaperSize=\"256\"")
                                 << true;
    QTest::newRow("A4") << QStringLiteral("PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\"") << false;
    QTest::newRow("A4 stored landscape")
        << QStringLiteral(
               "Orientation=\"poLandscape\" PaperWidth=\"297\" PaperHeight=\"210\" PaperSize=\"9\"")
        << false;
}

// Turning a half or third sheet to landscape cuts off the right part of the receipt; the dialog says so while
// landscape is chosen for such a layout.
void TestPrintSetting::landscapeWarnsWhenTheLayoutIsNotAFullSheet()
{
    QFETCH(QString, paper);
    QFETCH(bool, warns);
    m_folder->writeFile(
        QStringLiteral("Data/Template/收据.fr3"),
        QStringLiteral("<TfrxReport><TfrxReportPage Name=\"Page1\" %1/></TfrxReport>").arg(paper).toUtf8());
    WriteIniBool(kMainSection, QStringLiteral("isPortrait"), true);
    TfrmPrintSetting window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("pcSetting"));
    tabs->setCurrentIndex(1);
    QLabel* warning = control<QLabel>(window, "lblLandscapeWarning");
    QVERIFY(!warning->isVisible());
    QRadioButton* landscape = control<QRadioButton>(window, "rbtnLandscape");
    QTest::mouseClick(landscape, Qt::LeftButton, {}, QPoint(8, landscape->height() / 2));
    QVERIFY(landscape->isChecked());
    QCOMPARE(warning->isVisible(), warns);
    QRadioButton* portrait = control<QRadioButton>(window, "rbtnPortrait");
    QTest::mouseClick(portrait, Qt::LeftButton, {}, QPoint(8, portrait->height() / 2));
    QVERIFY(!warning->isVisible());
}

QTEST_MAIN(TestPrintSetting)
#include "TestPrintSetting.moc"
