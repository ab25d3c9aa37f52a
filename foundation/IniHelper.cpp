#include "IniHelper.h"

#include "AppPaths.h"
#include "SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringDecoder>

#include <sys/stat.h>

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// As Windows reads a profile: a header runs from "[" to the last "]", and whatever follows it ("[Main] ;
// program settings") is ignored.
bool isSectionHeader(const QString& trimmedLine)
{
    return trimmedLine.startsWith(u'[') && trimmedLine.lastIndexOf(u']') > 0;
}

QString sectionName(const QString& trimmedLine)
{
    return trimmedLine.mid(1, trimmedLine.lastIndexOf(u']') - 1).trimmed();
}

// Only ";" starts a comment; a line beginning with "#" is a key to Windows.
bool isComment(const QString& trimmedLine)
{
    return trimmedLine.startsWith(u';');
}

// A value typed in a matching pair of quotes ("D:\My Backups") means what is inside them.
QString unquoted(const QString& value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// Splits "Key = Value" into its trimmed halves; false for lines that hold no key.
bool splitKeyLine(const QString& line, QString* key, QString* value)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || isComment(trimmed) || isSectionHeader(trimmed))
        return false;
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq <= 0)
        return false;
    *key = trimmed.left(eq).trimmed();
    *value = trimmed.mid(eq + 1).trimmed();
    return !key->isEmpty();
}

bool sameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

std::optional<int> parseInteger(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// The file as last parsed, with what identifies that version of it. A saved receipt reads a dozen keys; a
// stat() per read is all they cost while the file is unchanged. Any change to the file — our own
// rename-over writes, an editor's save, even one that keeps size and time stamp — changes the inode or the
// change time, so a read never returns a value the file no longer holds.
struct FileVersion
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileVersion& o) const
    {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

std::optional<FileVersion> versionOf(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileVersion{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

struct CachedDocument
{
    QString path;
    FileVersion version;
    IniDocument document;
};

QMutex cacheLock;
std::optional<CachedDocument> cache;

IniDocument loadCurrent(const QString& path, IniDocument::LoadStatus* status)
{
    const std::optional<FileVersion> before = versionOf(path);
    {
        QMutexLocker locker(&cacheLock);
        if (before && cache && cache->path == path && cache->version == *before) {
            *status = IniDocument::LoadStatus::Loaded;
            return cache->document;
        }
    }
    IniDocument doc = IniDocument::load(path, status);
    // Kept only when the file did not change while it was read; otherwise the next read parses it again.
    const std::optional<FileVersion> after = versionOf(path);
    QMutexLocker locker(&cacheLock);
    if (*status == IniDocument::LoadStatus::Loaded && before && after && *before == *after)
        cache = CachedDocument{path, *after, doc};
    else
        cache.reset();
    return doc;
}

// A missing file or key yields the default; a file that exists but cannot be read yields nothing.
std::optional<QString> readRaw(const QString& section, const QString& key, const QString& fileName,
                               bool* found)
{
    IniDocument::LoadStatus status;
    const IniDocument doc = loadCurrent(ResolveIniPath(fileName), &status);
    if (status == IniDocument::LoadStatus::Unreadable)
        return std::nullopt;
    const std::optional<QString> value = doc.value(section, key);
    *found = value.has_value();
    return value.value_or(QString());
}

} // namespace

QString ResolveIniPath(const QString& fileName)
{
    if (fileName == kConfigIniName)
        return AppPaths::configFile();
    return fileName;
}

IniDocument IniDocument::load(const QString& path, LoadStatus* status)
{
    QFile file(path);
    if (!file.exists()) {
        *status = LoadStatus::Missing;
        return IniDocument();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *status = LoadStatus::Unreadable;
        return IniDocument();
    }
    *status = LoadStatus::Loaded;
    return parse(file.readAll());
}

IniDocument IniDocument::parse(QByteArray bytes)
{
    IniDocument doc;
    if (bytes.startsWith(kUtf8Bom)) {
        doc.m_byteOrderMark = true;
        bytes.remove(0, kUtf8Bom.size());
    }
    const QString text = QString::fromUtf8(bytes);
    const qsizetype firstBreak = text.indexOf(u'\n');
    if (firstBreak >= 0 && (firstBreak == 0 || text.at(firstBreak - 1) != u'\r'))
        doc.m_lineEnd = QStringLiteral("\n");
    doc.m_lines = text.split(u'\n');
    for (QString& line : doc.m_lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // A final line break leaves one empty piece that is not a line of the file.
    if (!doc.m_lines.isEmpty() && doc.m_lines.last().isEmpty())
        doc.m_lines.removeLast();
    return doc;
}

int IniDocument::findSection(const QString& section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString trimmed = m_lines.at(i).trimmed();
        if (isSectionHeader(trimmed) && sameName(sectionName(trimmed), section))
            return i;
    }
    return -1;
}

int IniDocument::sectionEnd(int headerLine) const
{
    for (int i = headerLine + 1; i < m_lines.size(); ++i) {
        if (isSectionHeader(m_lines.at(i).trimmed()))
            return i;
    }
    return int(m_lines.size());
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const int header = findSection(section);
    if (header < 0)
        return std::nullopt;
    const int end = sectionEnd(header);
    QString lineKey, lineValue;
    for (int i = header + 1; i < end; ++i) {
        if (splitKeyLine(m_lines.at(i), &lineKey, &lineValue) && sameName(lineKey, key.trimmed()))
            return unquoted(lineValue);
    }
    return std::nullopt;
}

QHash<QString, QString> IniDocument::sectionValues(const QString& section) const
{
    QHash<QString, QString> values;
    const int header = findSection(section);
    if (header < 0)
        return values;
    const int end = sectionEnd(header);
    QString lineKey, lineValue;
    for (int i = header + 1; i < end; ++i) {
        if (splitKeyLine(m_lines.at(i), &lineKey, &lineValue)) {
            const QString folded = lineKey.toLower();
            if (!values.contains(folded))
                values.insert(folded, lineValue);
        }
    }
    return values;
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString newLine = key + u'=' + value;
    int header = findSection(section);
    if (header < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(u'[' + section + u']');
        m_lines.append(newLine);
        return;
    }
    const int end = sectionEnd(header);
    QString lineKey, lineValue;
    int lastEntry = header;
    for (int i = header + 1; i < end; ++i) {
        if (splitKeyLine(m_lines.at(i), &lineKey, &lineValue)) {
            if (sameName(lineKey, key)) {
                m_lines[i] = lineKey + u'=' + value;
                return;
            }
        }
        if (!m_lines.at(i).trimmed().isEmpty())
            lastEntry = i;
    }
    // New keys go after the section's last non-blank line, so blank separator lines stay between sections.
    m_lines.insert(lastEntry + 1, newLine);
}

QByteArray IniDocument::toBytes() const
{
    QByteArray bytes;
    if (m_byteOrderMark)
        bytes += kUtf8Bom;
    for (const QString& line : m_lines) {
        bytes += line.toUtf8();
        bytes += m_lineEnd.toUtf8();
    }
    return bytes;
}

QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue,
                      const QString& fileName)
{
    bool found = false;
    const std::optional<QString> raw = readRaw(section, key, fileName, &found);
    if (!raw)
        return QString();
    return found ? *raw : defaultValue;
}

int ReadIniInteger(const QString& section, const QString& key, int defaultValue, const QString& fileName)
{
    bool found = false;
    const std::optional<QString> raw = readRaw(section, key, fileName, &found);
    if (!raw)
        return -1;
    if (!found)
        return defaultValue;
    return parseInteger(*raw).value_or(defaultValue);
}

bool ReadIniBool(const QString& section, const QString& key, bool defaultValue, const QString& fileName)
{
    bool found = false;
    const std::optional<QString> raw = readRaw(section, key, fileName, &found);
    if (!raw)
        return false;
    if (!found)
        return defaultValue;
    const std::optional<int> number = parseInteger(*raw);
    return number ? *number != 0 : defaultValue;
}

bool WriteIniString(const QString& section, const QString& key, const QString& value, const QString& fileName)
{
    return WriteIniValues(section, {{key, value}}, fileName);
}

bool WriteIniValues(const QString& section, const QList<std::pair<QString, QString>>& values,
                    const QString& fileName)
{
    for (const auto& [key, value] : values) {
        // A line break inside a value would split it into lines that read back as other keys or sections.
        if (value.contains(u'\n') || value.contains(u'\r') || key.contains(u'=') || key.trimmed().isEmpty())
            return false;
    }
    const QString path = ResolveIniPath(fileName);
    IniDocument::LoadStatus status;
    IniDocument doc = loadCurrent(path, &status);
    if (status == IniDocument::LoadStatus::Unreadable)
        return false;
    for (const auto& [key, value] : values)
        doc.setValue(section, key, value.trimmed());
    // A full disk or a crash must not leave half a file: the receipt counter is written after every save.
    return WriteFileSafely(path, doc.toBytes(), nullptr);
}

bool WriteIniInteger(const QString& section, const QString& key, int value, const QString& fileName)
{
    return WriteIniString(section, key, QString::number(value), fileName);
}

bool WriteIniBool(const QString& section, const QString& key, bool value, const QString& fileName)
{
    return WriteIniString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"), fileName);
}

QString BoolToIniText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

std::optional<bool> IniTextToBool(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool isNumber = false;
    const double number = trimmed.toDouble(&isNumber);
    if (isNumber)
        return number != 0.0;
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}
