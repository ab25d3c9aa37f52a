#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Settings live in one INI text file (UTF-8, CRLF or LF, with or without a byte-order mark). Every write
// stores the value before it returns, and every read sees the file as it is at that moment, so a value
// written by one window (or by an editor) is what the next read anywhere sees. The parsed file is kept only
// as long as the file's identity, size and time stamps say it is unchanged.

// The file name every caller passes; it is resolved against the program folder. Any other name is used as is.
inline const QString kConfigIniName = QStringLiteral("Data\\Config.ini");
inline const QString kMainSection = QStringLiteral("Main");

QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue,
                      const QString& fileName = kConfigIniName);
int ReadIniInteger(const QString& section, const QString& key, int defaultValue,
                   const QString& fileName = kConfigIniName);
bool ReadIniBool(const QString& section, const QString& key, bool defaultValue,
                 const QString& fileName = kConfigIniName);
bool WriteIniString(const QString& section, const QString& key, const QString& value,
                    const QString& fileName = kConfigIniName);
bool WriteIniInteger(const QString& section, const QString& key, int value,
                     const QString& fileName = kConfigIniName);
bool WriteIniBool(const QString& section, const QString& key, bool value,
                  const QString& fileName = kConfigIniName);
// Several keys of one section in one write: either all of them are stored or none is, so a window that saves
// a group of settings never leaves half of them changed.
bool WriteIniValues(const QString& section, const QList<std::pair<QString, QString>>& values,
                    const QString& fileName = kConfigIniName);

// The text form of a boolean, kept by the receipt-number keys: written "-1" / "0"; read as any non-zero
// number, or the words True / False in any letter case. Anything else (the empty text too) is a conversion
// error.
QString BoolToIniText(bool value);
std::optional<bool> IniTextToBool(const QString& text);

// Resolves the optional file-name argument of the operations above to a path.
QString ResolveIniPath(const QString& fileName);

// One INI file held as its lines, so that a write changes one line and keeps comments, order and line ends.
class IniDocument
{
public:
    enum class LoadStatus { Loaded, Missing, Unreadable };

    static IniDocument load(const QString& path, LoadStatus* status);
    // The file's bytes as read; any bytes are accepted (invalid UTF-8 becomes replacement characters).
    static IniDocument parse(QByteArray bytes);

    std::optional<QString> value(const QString& section, const QString& key) const;
    // All keys of the first section of that name, keys lower-cased; the first occurrence of a key wins.
    QHash<QString, QString> sectionValues(const QString& section) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    QByteArray toBytes() const;

private:
    int findSection(const QString& section) const; // index of the header line, or -1
    int sectionEnd(int headerLine) const;          // index of the next header line, or the line count

    QStringList m_lines;
    QString m_lineEnd = QStringLiteral("\r\n");
    bool m_byteOrderMark = false;
};
