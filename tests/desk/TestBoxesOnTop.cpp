// Under a real window manager (Xvfb with openbox, started by scripts/with-window-manager.sh): a box the
// program opens stands above the window the user is looking at, the login included, which stays on top of the
// others. Without a window manager the offscreen platform stacks nothing, which is how a box behind the login
// went unnoticed.
#include "DesktopPrompts.h"
#include "TestSupport.h"
#include "ufrmLogin.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

class TestBoxesOnTop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wrongPasswordBoxStandsAboveTheLogin();
};

namespace {

// The client windows from the bottom of the stack to the top, as the window manager keeps them.
QList<quint64> stacking()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    xprop.waitForFinished(10000);
    const QString text = QString::fromLatin1(xprop.readAllStandardOutput());
    QList<quint64> windows;
    for (const QString& part : text.section(u'#', 1).split(u',', Qt::SkipEmptyParts))
        windows << part.trimmed().toULongLong(nullptr, 16);
    return windows;
}

} // namespace

void TestBoxesOnTop::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb" || stacking().isEmpty())
        QSKIP("no X display with a window manager (scripts/with-window-manager.sh starts Xvfb with openbox)");
    // The boxes under test are the windows' own, as the program installs them at start.
    Prompts::installDesktopHandler();
}

void TestBoxesOnTop::wrongPasswordBoxStandsAboveTheLogin()
{
    TempProgramFolder folder;
    TfrmLogin login;
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    login.findChild<QLineEdit*>("edtPWD")->setText("wrong");

    QList<quint64> order;
    quint64 boxWindow = 0;
    QString boxText;
    // The box runs its own modal loop; it is looked at, and answered, from inside that loop.
    QTimer::singleShot(1500, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        boxWindow = box->winId();
        boxText = box->text();
        order = stacking();
        box->accept();
    });
    QTest::keyClick(login.findChild<QLineEdit*>("edtPWD"), Qt::Key_Return);
    QVERIFY2(boxWindow != 0, "no box was shown for the wrong password");
    QVERIFY2(!boxText.isEmpty(), "the box shows no text");
    const qsizetype loginAt = order.indexOf(login.winId());
    const qsizetype boxAt = order.indexOf(boxWindow);
    QVERIFY2(loginAt >= 0 && boxAt >= 0, qPrintable(QStringLiteral("stacking: %1 login %2 box %3")
                                                        .arg(order.size())
                                                        .arg(login.winId())
                                                        .arg(boxWindow)));
    QVERIFY2(boxAt > loginAt, "the box stands below the login");
    // The login takes typing again once the box is answered.
    QTRY_VERIFY(login.isActiveWindow());
}

QTEST_MAIN(TestBoxesOnTop)
#include "TestBoxesOnTop.moc"
