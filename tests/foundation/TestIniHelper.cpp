/*
 * Checks the settings reader and writer against files in a temporary program folder: each test
 * writes Data/Config.ini through TempProgramFolder, which is the file AppPaths::configFile()
 * names, then calls the ReadIni and WriteIni functions. A missing file or key reads as the
 * caller's default, while a file that cannot be read gives fixed failure values instead. Writes
 * change only the line they target, keep every other byte, and refuse values that would break the
 * line structure. The last tests pin the text form of booleans and that a reused parse never
 * outlives a change to the file.
 */
#include "AppPaths.h"
#include "IniHelper.h"
#include "TestSupport.h"

#include <QDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

class TestIniHelper : public QObject
{
    Q_OBJECT

private slots:
    void missingFileReadsDefaults();
    void valueForms_data();
    void valueForms();
    void namesIgnoreCaseAndFileFormsReadAlike_data();
    void namesIgnoreCaseAndFileFormsReadAlike();
    void readsAsWindowsDoes_data();
    void readsAsWindowsDoes();
    void writeKeepsEveryOtherLine();
    void writeAddsKeysAndSections();
    void writeFailuresLeaveTheFile();
    void unreadableFileGivesFailureValues();
    void otherFileNamesAreUsedAsGiven();
    void textFormBooleans_data();
    void textFormBooleans();
    void readsAreNeverStale_data();
    void readsAreNeverStale();
};

void TestIniHelper::missingFileReadsDefaults()
{
    TempProgramFolder folder(false);
    // Removed first so no file exists; the check at the end proves that reading with defaults
    // never creates the file.
    QFile::remove(AppPaths::configFile());
    QCOMPARE(ReadIniInteger(kMainSection, "WindowState", 0), 0);
    QCOMPARE(ReadIniString(kMainSection, "CurrentLanguage", "简体中文"), QString("简体中文"));
    QCOMPARE(ReadIniString(kMainSection, "Skin", "Notes Sport"), QString("Notes Sport"));
    QCOMPARE(ReadIniBool(kMainSection, "ActiveSkin", true), true);
    QVERIFY(!QFile::exists(AppPaths::configFile()));
}

void TestIniHelper::valueForms_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("asString");
    QTest::addColumn<int>("asIntegerDefault7");
    QTest::addColumn<bool>("asBoolDefaultTrue");

    // The integer column falls back to the default 7 whenever the text is not a whole number; the
    // boolean column is false only for a number equal to zero, true for other numbers, and the
    // default true otherwise.
    QTest::newRow("digits") << "3"
                            << "3" << 3 << true;
    QTest::newRow("zero") << "0"
                          << "0" << 0 << false;
    QTest::newRow("leading zeros") << "0002"
                                   << "0002" << 2 << true;
    QTest::newRow("negative") << "-1"
                              << "-1" << -1 << true;
    QTest::newRow("not a number") << "abc"
                                  << "abc" << 7 << true;
    QTest::newRow("x as copies") << "x"
                                 << "x" << 7 << true;
    // Surrounding spaces are trimmed for the string read as well, so the round trip below stores
    // "12", not the padded text.
    QTest::newRow("spaces around") << "  12  "
                                   << "12" << 12 << true;
    QTest::newRow("chinese") << "D:\\票安通（备份目录）"
                             << "D:\\票安通（备份目录）" << 7 << true;
    QTest::newRow("empty") << ""
                           << "" << 7 << true;
}

void TestIniHelper::valueForms()
{
    QFETCH(QString, stored);
    QFETCH(QString, asString);
    QFETCH(int, asIntegerDefault7);
    QFETCH(bool, asBoolDefaultTrue);
    TempProgramFolder folder(false);
    // The stored text goes into the file raw, so each row exercises the parser rather than the
    // writer.
    folder.writeFile("Data/Config.ini", "[Main]\r\nKey=" + stored.toUtf8() + "\r\n");

    QCOMPARE(ReadIniString(kMainSection, "Key", "default"), asString);
    QCOMPARE(ReadIniInteger(kMainSection, "Key", 7), asIntegerDefault7);
    QCOMPARE(ReadIniBool(kMainSection, "Key", true), asBoolDefaultTrue);

    // Round trip: whatever the string reader returns must come back unchanged after being written
    // under another key.
    QVERIFY(WriteIniString(kMainSection, "Copy", asString));
    QCOMPARE(ReadIniString(kMainSection, "Copy", "default"), asString);
}

void TestIniHelper::namesIgnoreCaseAndFileFormsReadAlike_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("CRLF") << QByteArray("[main]\r\nwindowstate=1\r\nSkin=Vista\r\n");
    QTest::newRow("LF") << QByteArray("[MAIN]\nWINDOWSTATE=1\nskin=Vista\n");
    QTest::newRow("BOM and CRLF") << QByteArray("\xEF\xBB\xBF[Main]\r\nWindowState = 1\r\nSkin = Vista\r\n");
    // Covers a comment line before the first section, spaces inside the brackets and a last line
    // without a line break.
    QTest::newRow("no final break") << QByteArray("; settings\n[ Main ]\nWindowState=1\nSkin=Vista");
    // With two sections whose names differ only in case, keys are taken from the first, so Skin
    // reads Vista and not Wood.
    QTest::newRow("first section wins")
        << QByteArray("[Main]\nWindowState=1\nSkin=Vista\n[main]\nSkin=Wood\n");
}

void TestIniHelper::namesIgnoreCaseAndFileFormsReadAlike()
{
    QFETCH(QByteArray, content);
    TempProgramFolder folder(false);
    folder.writeFile("Data/Config.ini", content);
    QCOMPARE(ReadIniInteger("Main", "WindowState", 0), 1);
    QCOMPARE(ReadIniString("Main", "SKIN", "Notes Sport"), QString("Vista"));
    // Section and key names both match regardless of case; the stored 1 reads as true.
    QVERIFY(ReadIniBool("main", "windowState", false));
}

// Files that users edit by hand in Notepad, read as Windows reads them.
void TestIniHelper::readsAsWindowsDoes_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // A matched pair of quotes is stripped and the spaces inside it are kept, e.g. 'A ' reads as
    // "A " with its trailing space.
    QTest::newRow("double quotes") << QByteArray("[Main]\r\nDatabaseBackupPath=\"D:\\My Backups\"\r\n")
                                   << "DatabaseBackupPath"
                                   << "D:\\My Backups";
    QTest::newRow("single quotes") << QByteArray("[Main]\nReceiptNOPreCustom='A '\n") << "ReceiptNOPreCustom"
                                   << "A ";
    // Quotes are stripped only as a matching pair at both ends; one quote alone stays part of the
    // value.
    QTest::newRow("unmatched quote kept") << QByteArray("[Main]\nSkin=\"Vista\n") << "Skin"
                                          << "\"Vista";
    QTest::newRow("lone quote kept") << QByteArray("[Main]\nSkin=\"\n") << "Skin"
                                     << "\"";
    // Text after the closing bracket of a section header is ignored.
    QTest::newRow("commented header") << QByteArray("[Main] ; program settings\nSkin=Wood\n") << "Skin"
                                      << "Wood";
    // Only a leading ';' starts a comment; '#' is just the first character of a key name.
    QTest::newRow("hash is a key") << QByteArray("[Main]\n#Skin=Wood\n") << "#Skin"
                                   << "Wood";
    // The commented line holds no key, so the default "-" comes back.
    QTest::newRow("semicolon is a comment") << QByteArray("[Main]\n;Skin=Wood\n") << ";Skin"
                                            << "-";
}

void TestIniHelper::readsAsWindowsDoes()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, value);
    TempProgramFolder folder(false);
    folder.writeFile("Data/Config.ini", content);
    QCOMPARE(ReadIniString(kMainSection, key, "-"), value);

    // A later write finds the section it read, rather than adding a second one.
    QVERIFY(WriteIniString(kMainSection, "WindowState", "1"));
    // The write must find the section it read, even through a header comment or quoting, so
    // "[Main]" still occurs once.
    QCOMPARE(folder.readFile("Data/Config.ini").count("[Main]"), 1);
    QCOMPARE(ReadIniString(kMainSection, key, "-"), value);
}

void TestIniHelper::writeKeepsEveryOtherLine()
{
    TempProgramFolder folder(false);
    // BOM, comment lines, a blank line and a second section all must survive the write byte for
    // byte.
    const QByteArray before =
        "\xEF\xBB\xBF; 票安通的设置\r\n[Main]\r\nSkin=Vista\r\n; 编号\r\nReceiptNOBeginNum=000001\r\n"
        "\r\n[mssql]\r\nDataSource=server\r\n";
    folder.writeFile("Data/Config.ini", before);

    // Lower-case names match the existing key; only the value changes, and the key keeps its
    // original spelling.
    QVERIFY(WriteIniString("main", "receiptnobeginnum", "000002"));
    QCOMPARE(
        folder.readFile("Data/Config.ini"),
        QByteArray(
            "\xEF\xBB\xBF; 票安通的设置\r\n[Main]\r\nSkin=Vista\r\n; 编号\r\nReceiptNOBeginNum=000002\r\n"
            "\r\n[mssql]\r\nDataSource=server\r\n"));
    // Written and read back at once, as the receipt counter relies on.
    QCOMPARE(ReadIniString(kMainSection, "ReceiptNOBeginNum", ""), QString("000002"));
}

void TestIniHelper::writeAddsKeysAndSections()
{
    TempProgramFolder folder(false);
    folder.writeFile("Data/Config.ini", "[Main]\nSkin=Vista\n\n[Other]\nA=1\n");

    QVERIFY(WriteIniBool(kMainSection, "ActiveSkin", false));
    QVERIFY(WriteIniInteger("New", "Count", 42));
    // A new key goes after the last key of its section, before the blank line; a new section is
    // appended after a blank line, with the file's LF breaks.
    QCOMPARE(folder.readFile("Data/Config.ini"),
             QByteArray("[Main]\nSkin=Vista\nActiveSkin=0\n\n[Other]\nA=1\n\n[New]\nCount=42\n"));
    // Booleans are written as 0 and 1.
    QCOMPARE(ReadIniBool(kMainSection, "ActiveSkin", true), false);
    QVERIFY(WriteIniBool(kMainSection, "ActiveSkin", true));
    QVERIFY(folder.readFile("Data/Config.ini").contains("ActiveSkin=1\n"));

    // A missing file is created, provided its folder exists.
    QFile::remove(AppPaths::configFile());
    QVERIFY(WriteIniString(kMainSection, "Skin", "Wood"));
    QCOMPARE(ReadIniString(kMainSection, "Skin", ""), QString("Wood"));
}

void TestIniHelper::writeFailuresLeaveTheFile()
{
    TempProgramFolder folder(false);
    folder.writeFile("Data/Config.ini", "[Main]\r\nSkin=Vista\r\n");
    // A line break would smuggle another key or section into the file.
    QVERIFY(!WriteIniString(kMainSection, "Skin", "Wood\r\n[Main]\r\nWindowState=1"));
    QCOMPARE(folder.readFile("Data/Config.ini"), QByteArray("[Main]\r\nSkin=Vista\r\n"));

    // With the Data folder gone, every writer returns false rather than creating the folder.
    QDir(folder.dataPath()).removeRecursively();
    QVERIFY(!WriteIniString(kMainSection, "Skin", "Wood"));
    QVERIFY(!WriteIniInteger(kMainSection, "WindowState", 1));
    QVERIFY(!WriteIniBool(kMainSection, "ActiveSkin", true));
}

void TestIniHelper::unreadableFileGivesFailureValues()
{
    TempProgramFolder folder(false);
    QFile::remove(AppPaths::configFile());
    // Unlike a missing file, an unreadable one ignores the defaults: reads give an empty string,
    // -1 and false.
    QVERIFY(QDir().mkpath(AppPaths::configFile())); // a folder where the file should be
    QCOMPARE(ReadIniString(kMainSection, "Skin", "Notes Sport"), QString());
    QCOMPARE(ReadIniInteger(kMainSection, "WindowState", 0), -1);
    QCOMPARE(ReadIniBool(kMainSection, "ActiveSkin", true), false);
    QVERIFY(!WriteIniString(kMainSection, "Skin", "Wood"));
}

void TestIniHelper::otherFileNamesAreUsedAsGiven()
{
    TempProgramFolder folder(false);
    const QString other = folder.path() + "/other.ini";
    // The optional last argument names another file; the same key read without it comes from
    // Config.ini, which lacks it, so it gets the default.
    QVERIFY(WriteIniString("Translations", "保存", "Save", other));
    QCOMPARE(ReadIniString("Translations", "保存", "", other), QString("Save"));
    QCOMPARE(ReadIniString("Translations", "保存", "none"), QString("none"));
}

void TestIniHelper::textFormBooleans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // 1 true, 0 false, -1 conversion error
    // Any number other than zero is true, so -1 and 0.5 are true; the words True and False match
    // regardless of case; empty text and other words give no value.
    QTest::newRow("-1") << "-1" << 1;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("fraction") << "0.5" << 1;
    QTest::newRow("True") << "True" << 1;
    QTest::newRow("FALSE") << "FALSE" << 0;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("yes") << "yes" << -1;
}

void TestIniHelper::textFormBooleans()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    const std::optional<bool> value = IniTextToBool(text);
    QCOMPARE(value.has_value() ? int(*value) : -1, expected);
    // Whatever BoolToIniText writes must read back as the same boolean.
    QCOMPARE(IniTextToBool(BoolToIniText(true)), std::optional<bool>(true));
    QCOMPARE(IniTextToBool(BoolToIniText(false)), std::optional<bool>(false));
}

void TestIniHelper::readsAreNeverStale_data()
{
    QTest::addColumn<bool>("inPlace"); // rewritten in place, or replaced by another file (as editors save)
    QTest::newRow("rewritten in place, same size and time stamp") << true;
    QTest::newRow("replaced by another file") << false;
}

// The parsed file is reused only while the file is the same; a change that keeps the size and even the
// modification time is still seen by the next read.
void TestIniHelper::readsAreNeverStale()
{
    QFETCH(bool, inPlace);
    TempProgramFolder folder(false);
    folder.writeFile("Data/Config.ini", "[Main]\r\nReceiptNOBeginNum=0001\r\n");
    QCOMPARE(ReadIniString(kMainSection, "ReceiptNOBeginNum", ""), QString("0001"));
    // Two reads before the change, so a reused parse is in place when the file is altered.
    QCOMPARE(ReadIniString(kMainSection, "ReceiptNOBeginNum", ""), QString("0001"));

    const QByteArray path = QFile::encodeName(AppPaths::configFile());
    struct stat before;
    QCOMPARE(::stat(path.constData(), &before), 0);
    // Same length as the first content, so an in-place rewrite without truncation keeps the file
    // size.
    const QByteArray changed = "[Main]\r\nReceiptNOBeginNum=0002\r\n";
    if (inPlace) {
        QFile file(AppPaths::configFile());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(changed), changed.size());
        file.close();
        // Restores the old access and modification times, so neither size nor time stamp shows the
        // change.
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    } else {
        // Written beside and renamed over, so the path now names a different file, as an editor's
        // save leaves it.
        folder.writeFile("Data/Config.ini.new", changed);
        QVERIFY(QFile::remove(AppPaths::configFile()));
        QVERIFY(QFile::rename(AppPaths::configFile() + ".new", AppPaths::configFile()));
    }
    QCOMPARE(ReadIniString(kMainSection, "ReceiptNOBeginNum", ""), QString("0002"));
    // A write followed at once by a read must see the written value, not the parse from before it.
    QVERIFY(WriteIniString(kMainSection, "ReceiptNOBeginNum", "0003"));
    QCOMPARE(ReadIniString(kMainSection, "ReceiptNOBeginNum", ""), QString("0003"));
}

QTEST_GUILESS_MAIN(TestIniHelper)
#include "TestIniHelper.moc"
