#include "LayoutDocument.h"
#include "LayoutInheritance.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace report {

bool LayoutNode::has(QStringView name) const
{
    for (const LayoutAttribute& a : attributes) {
        if (a.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString LayoutNode::attr(QStringView name, const QString& fallback) const
{
    for (const LayoutAttribute& a : attributes) {
        if (a.name.compare(name, Qt::CaseInsensitive) == 0)
            return a.value;
    }
    return fallback;
}

void LayoutNode::setAttr(const QString& name, const QString& value)
{
    for (LayoutAttribute& a : attributes) {
        if (a.name.compare(name, Qt::CaseInsensitive) == 0) {
            a.value = value;
            return;
        }
    }
    attributes.append({name, value});
}

void LayoutNode::removeAttr(QStringView name)
{
    attributes.removeIf(
        [&](const LayoutAttribute& a) { return a.name.compare(name, Qt::CaseInsensitive) == 0; });
}

namespace {

bool IsInheritedRoot(const LayoutNode& root)
{
    return root.tag.compare(u"inherited", Qt::CaseInsensitive) == 0;
}

// Files saved on Chinese Windows hold every attribute but the text in GBK although the header says UTF-8;
// each value is therefore decoded on its own.
QString decodeBytes(QByteArrayView raw)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(raw);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("GB18030");
    if (gb.isValid()) {
        // A value cut inside a character ends in a replacement character, like every other byte that does not
        // decode, instead of losing the byte: the line break that follows it is no trail byte of any
        // character.
        QString decoded = gb.decode(raw.toByteArray() + '\n');
        decoded.chop(1);
        return decoded;
    }
    return QString::fromLatin1(raw);
}

QString decodeEntities(const QString& in)
{
    if (!in.contains(u'&'))
        return in;
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in.at(i);
        if (c != u'&') {
            out.append(c);
            continue;
        }
        const qsizetype semi = in.indexOf(u';', i + 1);
        // A raw ampersand (common in short texts) stays as it is.
        if (semi < 0 || semi - i > 10) {
            out.append(c);
            continue;
        }
        const QString name = in.mid(i + 1, semi - i - 1);
        bool ok = false;
        char32_t code = 0;
        if (name.startsWith(u"#x") || name.startsWith(u"#X"))
            code = name.mid(2).toUInt(&ok, 16);
        else if (name.startsWith(u'#'))
            code = name.mid(1).toUInt(&ok, 10);
        // Every code the writer produces reads back as that one code unit: NUL and the other control
        // characters, and a lone surrogate (which has no UTF-8 form, so only an entity can carry it).
        if (ok && code <= 0xFFFF) {
            out.append(QChar(char16_t(code)));
            i = semi;
            continue;
        }
        if (ok && code <= 0x10FFFF) {
            out.append(QString::fromUcs4(&code, 1));
            i = semi;
            continue;
        }
        static const QHash<QString, QChar> named = {{QStringLiteral("quot"), u'"'},
                                                    {QStringLiteral("amp"), u'&'},
                                                    {QStringLiteral("lt"), u'<'},
                                                    {QStringLiteral("gt"), u'>'},
                                                    {QStringLiteral("apos"), u'\''}};
        const auto it = named.constFind(name);
        if (it != named.constEnd()) {
            out.append(*it);
            i = semi;
        } else {
            out.append(c);
        }
    }
    return out;
}

// Geometry written on machines whose decimal separator is a comma ("18,89765") is read with a point, so
// that a save writes numbers the one way every reader understands.
bool isNumericAttribute(const QString& name)
{
    static const QSet<QString> names = {
        QStringLiteral("left"),         QStringLiteral("top"),         QStringLiteral("width"),
        QStringLiteral("height"),       QStringLiteral("paperwidth"),  QStringLiteral("paperheight"),
        QStringLiteral("leftmargin"),   QStringLiteral("rightmargin"), QStringLiteral("topmargin"),
        QStringLiteral("bottommargin"), QStringLiteral("gapx"),        QStringLiteral("gapy"),
        QStringLiteral("frame.width"),  QStringLiteral("curve"),       QStringLiteral("columnwidth"),
        QStringLiteral("linespacing"),  QStringLiteral("charspacing"), QStringLiteral("paragraphgap")};
    return names.contains(name.toLower());
}

QString normaliseNumber(const QString& name, const QString& value)
{
    static const QRegularExpression commaNumber(QStringLiteral("^\\s*[-+]?\\d+,\\d+(?:[eE][-+]?\\d+)?\\s*$"));
    if (isNumericAttribute(name) && commaNumber.match(value).hasMatch())
        return QString(value).replace(u',', u'.').trimmed();
    return value;
}

class Tokeniser
{
public:
    explicit Tokeniser(const QByteArray& bytes) : m_b(bytes) {}

    std::optional<LayoutDocument> run(QString* error)
    {
        std::vector<LayoutNode*> stack;
        LayoutDocument doc;
        bool haveRoot = false;
        bool rootClosed = false;
        while (m_pos < m_b.size() && !rootClosed) {
            const qsizetype lt = m_b.indexOf('<', m_pos);
            if (lt < 0) {
                m_pos = m_b.size();
                break;
            }
            if (!stack.empty() && lt > m_pos) {
                // Raw white space at the ends is the file's layout (the line break before a child, an
                // indent); white space that belongs to the text is written as entities, which survive.
                QByteArrayView raw = QByteArrayView(m_b).sliced(m_pos, lt - m_pos);
                while (!raw.isEmpty() && isSpace(raw.front()))
                    raw = raw.sliced(1);
                while (!raw.isEmpty() && isSpace(raw.back()))
                    raw.chop(1);
                if (!raw.isEmpty())
                    stack.back()->text += decodeEntities(decodeBytes(raw));
            }
            m_pos = lt;
            if (startsWith("<?")) {
                if (!skipPast("?>"))
                    return fail(error, truncated());
            } else if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return fail(error, truncated());
            } else if (startsWith("<!")) {
                if (!skipPast(">"))
                    return fail(error, truncated());
            } else if (startsWith("</")) {
                m_pos += 2;
                const QString name = readName();
                if (!skipPast(">"))
                    return fail(error, truncated());
                if (stack.empty())
                    return fail(error,
                                QStringLiteral("版式文件的结构不完整（多余的结束标记 %1）。").arg(name));
                // Lenient: an unmatched end tag closes up to the element of that name, if open.
                auto found = std::find_if(stack.rbegin(), stack.rend(), [&](const LayoutNode* n) {
                    return n->tag.compare(name, Qt::CaseInsensitive) == 0;
                });
                if (found == stack.rend())
                    continue;
                stack.erase(std::next(found).base(), stack.end());
                if (stack.empty())
                    rootClosed = true;
            } else {
                ++m_pos;
                LayoutNode node;
                node.tag = readName();
                if (node.tag.isEmpty())
                    return fail(error, QStringLiteral("版式文件不是可读的版式格式。"));
                bool selfClosing = false;
                for (;;) {
                    skipSpace();
                    if (m_pos >= m_b.size())
                        return fail(error, truncated());
                    if (startsWith("/>")) {
                        m_pos += 2;
                        selfClosing = true;
                        break;
                    }
                    if (m_b.at(m_pos) == '>') {
                        ++m_pos;
                        break;
                    }
                    const qsizetype nameStart = m_pos;
                    while (m_pos < m_b.size() && !isSpace(m_b.at(m_pos)) && m_b.at(m_pos) != '=' &&
                           m_b.at(m_pos) != '>' && !startsWith("/>"))
                        ++m_pos;
                    const QString attrName = QString::fromUtf8(m_b.mid(nameStart, m_pos - nameStart));
                    skipSpace();
                    QString value;
                    if (m_pos < m_b.size() && m_b.at(m_pos) == '=') {
                        ++m_pos;
                        skipSpace();
                        if (m_pos >= m_b.size())
                            return fail(error, truncated());
                        const char quote = m_b.at(m_pos);
                        if (quote == '"' || quote == '\'') {
                            const qsizetype end = m_b.indexOf(quote, m_pos + 1);
                            if (end < 0)
                                return fail(error, truncated());
                            value = decodeBytes(QByteArrayView(m_b).sliced(m_pos + 1, end - m_pos - 1));
                            m_pos = end + 1;
                        } else {
                            const qsizetype start = m_pos;
                            while (m_pos < m_b.size() && !isSpace(m_b.at(m_pos)) && m_b.at(m_pos) != '>')
                                ++m_pos;
                            value = decodeBytes(QByteArrayView(m_b).sliced(start, m_pos - start));
                        }
                    }
                    if (attrName.isEmpty())
                        return fail(error, QStringLiteral("版式文件不是可读的版式格式。"));
                    node.attributes.append({attrName, normaliseNumber(attrName, decodeEntities(value))});
                }
                if (!haveRoot) {
                    if (!node.tag.endsWith(u"Report", Qt::CaseInsensitive) && !IsInheritedRoot(node))
                        return fail(error,
                                    QStringLiteral("这不是收据版式文件（根元素为 %1）。").arg(node.tag));
                    haveRoot = true;
                    doc.root = std::move(node);
                    if (selfClosing)
                        rootClosed = true;
                    else
                        stack.push_back(&doc.root);
                    continue;
                }
                if (stack.empty())
                    break;
                // Layouts nest a few levels; a deep nest is no layout and would exhaust the stack later.
                constexpr size_t kMaxDepth = 64;
                if (stack.size() >= kMaxDepth)
                    return fail(error, QStringLiteral("版式文件的结构嵌套过深，不是收据版式。"));
                LayoutNode* parent = stack.back();
                parent->children.push_back(std::move(node));
                if (!selfClosing)
                    stack.push_back(&parent->children.back());
            }
        }
        if (!haveRoot)
            return fail(error, QStringLiteral("版式文件是空的或不是收据版式。"));
        if (!rootClosed)
            return fail(error, truncated());
        return doc;
    }

private:
    static QString truncated() { return QStringLiteral("版式文件不完整（可能被截断），不能读取。"); }
    static std::optional<LayoutDocument> fail(QString* error, const QString& message)
    {
        if (error)
            *error = message;
        return std::nullopt;
    }
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    bool startsWith(const char* s) const { return QByteArrayView(m_b).sliced(m_pos).startsWith(s); }
    bool skipPast(const char* s)
    {
        const qsizetype at = m_b.indexOf(s, m_pos);
        if (at < 0)
            return false;
        m_pos = at + qstrlen(s);
        return true;
    }
    void skipSpace()
    {
        while (m_pos < m_b.size() && isSpace(m_b.at(m_pos)))
            ++m_pos;
    }
    QString readName()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_b.size() && !isSpace(m_b.at(m_pos)) && m_b.at(m_pos) != '>' && m_b.at(m_pos) != '/')
            ++m_pos;
        return QString::fromUtf8(m_b.mid(start, m_pos - start));
    }

    const QByteArray& m_b;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<LayoutDocument> ReadLayout(const QByteArray& bytes, QString* error)
{
    std::optional<LayoutDocument> doc = ReadLayoutAsSaved(bytes, error);
    // Without the file's folder there is no parent to find.
    if (doc && IsInheritedRoot(doc->root)) {
        if (error)
            *error = QStringLiteral("这是一个继承的版式（inherited），它依赖另一个版式文件，"
                                    "不能单独打开。请在原设计器中另存为完整的版式。");
        return std::nullopt;
    }
    return doc;
}

std::optional<LayoutDocument> ReadLayoutAsSaved(const QByteArray& bytes, QString* error)
{
    if (bytes.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("版式文件是空的。");
        return std::nullopt;
    }
    if (bytes.size() >= 2 && uchar(bytes.at(0)) == 0x1F && uchar(bytes.at(1)) == 0x8B) {
        if (error)
            *error =
                QStringLiteral("这是压缩保存的版式文件（gzip），不能读取。请在原设计器中取消压缩后另存。");
        return std::nullopt;
    }
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    return Tokeniser(body).run(error);
}

std::optional<LayoutDocument> ReadLayoutFile(const QString& path, QString* error)
{
    std::optional<LayoutDocument> doc = ReadLayoutFileAsSaved(path, error);
    if (!doc || !IsInheritedLayout(*doc))
        return doc;
    std::optional<ResolvedLayout> resolved = ResolveInheritedLayout(path, *doc, error);
    if (!resolved)
        return std::nullopt;
    return std::move(resolved->merged);
}

std::optional<LayoutDocument> ReadLayoutFileAsSaved(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("不能打开版式文件 %1：%2").arg(path, file.errorString());
        return std::nullopt;
    }
    // Layouts are a few hundred kilobytes at most; a huge file is not one of ours.
    constexpr qint64 kMaxLayoutBytes = 64 * 1024 * 1024;
    if (file.size() > kMaxLayoutBytes) {
        if (error)
            *error = QStringLiteral("版式文件 %1 太大，不是收据版式。").arg(path);
        return std::nullopt;
    }
    return ReadLayoutAsSaved(file.readAll(), error);
}

} // namespace report
