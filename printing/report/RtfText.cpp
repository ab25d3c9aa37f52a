#include "RtfText.h"

#include <QHash>
#include <QMutex>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace report {

namespace {

constexpr double kTwipsPerPixel = 15.0; // 1440 twips and 96 pixels to the inch
constexpr int kDefaultHalfPoints = 24;  // RTF's size when a text names none: 12 pt

// The Windows code page of a font's character set (\fcharsetN); 0 = the document's own.
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 0:
    case 2:
        return 1252;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0;
    }
}

// Decodes bytes of a Windows code page. Qt finds the code pages through ICU; where it cannot, a Chinese page
// still tries GB18030 under its other names, and the rest reads as Latin-1 (right for ASCII, and for most of
// Western European text).
QString decodeCodePage(const QByteArray& bytes, int codePage)
{
    QStringList names;
    switch (codePage) {
    case 65001:
        return QString::fromUtf8(bytes);
    case 936:
        names = {QStringLiteral("GB18030"), QStringLiteral("GBK"), QStringLiteral("windows-936")};
        break;
    case 950:
        names = {QStringLiteral("Big5"), QStringLiteral("windows-950")};
        break;
    case 932:
        names = {QStringLiteral("Shift_JIS"), QStringLiteral("windows-932")};
        break;
    case 949:
        names = {QStringLiteral("windows-949"), QStringLiteral("EUC-KR")};
        break;
    default:
        names = {QStringLiteral("windows-%1").arg(codePage), QStringLiteral("cp%1").arg(codePage)};
    }
    for (const QString& name : names) {
        QStringDecoder decoder(name.toLatin1().constData(), QStringDecoder::Flag::Stateless);
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromLatin1(bytes);
}

struct CharState
{
    int font = -1;
    int halfPoints = kDefaultHalfPoints;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int color = 0;     // index into the colour table; 0 or a missing entry = automatic (black)
    int highlight = 0; // 0 = none
    int script = 0;    // 1 superscript, -1 subscript
};

struct ParaState
{
    Qt::Alignment align = Qt::AlignLeft;
    int spaceBefore = 0; // twips
    int spaceAfter = 0;
    int leftIndent = 0;
    int rightIndent = 0;
    int firstIndent = 0;
    int lineSpacing = 0;
    bool lineMultiple = false;
    bool inTable = false;
};

enum class Destination { Text, FontTable, ColorTable, Skip };

struct State
{
    CharState ch;
    ParaState para;
    Destination dest = Destination::Text;
    int unicodeSkip = 1; // \ucN: how many fallback characters follow each \uN
};

struct FontEntry
{
    QString name;
    int charset = -1;
};

struct CellDef
{
    int right = 0; // twips
    bool bordered = false;
    int shading = 0;
};

class RtfReader
{
public:
    explicit RtfReader(const QString& rtf) : m_in(rtf) {}

    RtfContent read()
    {
        m_stack.push_back(State());
        while (m_at < m_in.size()) {
            const QChar c = m_in.at(m_at);
            if (c == u'{') {
                flushBytes();
                m_stack.push_back(m_stack.back());
                ++m_at;
            } else if (c == u'}') {
                flushBytes();
                if (m_stack.back().dest == Destination::FontTable)
                    endFontName();
                if (m_stack.size() > 1)
                    m_stack.pop_back();
                m_skipFallback = 0;
                ++m_at;
            } else if (c == u'\\') {
                controlWord();
            } else if (c == u'\r' || c == u'\n') {
                ++m_at;
            } else {
                flushBytes();
                qsizetype end = m_at;
                while (end < m_in.size() && m_in.at(end) != u'{' && m_in.at(end) != u'}' &&
                       m_in.at(end) != u'\\' && m_in.at(end) != u'\r' && m_in.at(end) != u'\n')
                    ++end;
                QString text = m_in.mid(m_at, end - m_at);
                m_at = end;
                if (m_skipFallback > 0) {
                    const qsizetype dropped = std::min<qsizetype>(m_skipFallback, text.size());
                    text.remove(0, dropped);
                    m_skipFallback -= int(dropped);
                }
                addText(text);
            }
        }
        flushBytes();
        if (!m_runs.empty())
            endParagraph(false);
        if (!m_cells.empty() || !m_cell.paragraphs.empty())
            endRow();
        return std::move(m_out);
    }

private:
    State& state() { return m_stack.back(); }

    void controlWord()
    {
        ++m_at; // the backslash
        if (m_at >= m_in.size())
            return;
        const QChar c = m_in.at(m_at);
        if (!c.isLetter() || c.unicode() > 127) {
            ++m_at;
            controlSymbol(c);
            return;
        }
        const qsizetype start = m_at;
        while (m_at < m_in.size() && m_in.at(m_at).unicode() < 128 && m_in.at(m_at).isLetter())
            ++m_at;
        const QString word = m_in.mid(start, m_at - start);
        bool hasParam = false;
        int param = 0;
        const qsizetype numberStart = m_at;
        if (m_at < m_in.size() && m_in.at(m_at) == u'-')
            ++m_at;
        while (m_at < m_in.size() && m_in.at(m_at).isDigit() && m_in.at(m_at).unicode() < 128)
            ++m_at;
        if (m_at > numberStart && !(m_at == numberStart + 1 && m_in.at(numberStart) == u'-')) {
            hasParam = true;
            param = int(std::clamp(m_in.mid(numberStart, m_at - numberStart).toLongLong(), -2147483647LL,
                                   2147483647LL));
        } else {
            m_at = numberStart;
        }
        if (m_at < m_in.size() && m_in.at(m_at) == u' ')
            ++m_at;
        if (word != u"u")
            flushBytes();
        // A \uN's fallback is text or \'hh bytes; a control word ends it even when it came short.
        if (word != u"u")
            m_skipFallback = 0;
        apply(word, hasParam, param);
    }

    void controlSymbol(QChar c)
    {
        if (c == u'\'') {
            const QString hex = m_in.mid(m_at, 2);
            m_at += std::min<qsizetype>(2, m_in.size() - m_at);
            bool ok = false;
            const int byte = hex.toInt(&ok, 16);
            if (!ok)
                return;
            if (m_skipFallback > 0) {
                --m_skipFallback;
                return;
            }
            m_bytes.append(char(byte));
            return;
        }
        flushBytes();
        m_skipFallback = 0;
        switch (c.unicode()) {
        case '\\':
        case '{':
        case '}':
            addText(QString(c));
            break;
        case '~':
            addText(QString(QChar(0x00A0)));
            break;
        case '_':
            addText(QString(QChar(0x2011)));
            break;
        case '*':
            m_starred = true;
            break;
        case '\n':
        case '\r':
            endParagraph(false);
            break;
        default: // \- (optional hyphen), \: (index entry) and unknown symbols print nothing
            break;
        }
    }

    void skipDestination() { state().dest = Destination::Skip; }

    void apply(const QString& w, bool hasParam, int n)
    {
        State& s = state();
        const bool starred = m_starred;
        m_starred = false;
        if (starred) {
            // An optional destination this reader does not know: its content is not text to print.
            skipDestination();
            return;
        }
        static const QStringList skipped = {QStringLiteral("info"),
                                            QStringLiteral("stylesheet"),
                                            QStringLiteral("pict"),
                                            QStringLiteral("object"),
                                            QStringLiteral("header"),
                                            QStringLiteral("headerl"),
                                            QStringLiteral("headerr"),
                                            QStringLiteral("headerf"),
                                            QStringLiteral("footer"),
                                            QStringLiteral("footerl"),
                                            QStringLiteral("footerr"),
                                            QStringLiteral("footerf"),
                                            QStringLiteral("footnote"),
                                            QStringLiteral("fldinst"),
                                            QStringLiteral("listtable"),
                                            QStringLiteral("listoverridetable"),
                                            QStringLiteral("revtbl"),
                                            QStringLiteral("rsidtbl"),
                                            QStringLiteral("xmlnstbl"),
                                            QStringLiteral("filetbl"),
                                            QStringLiteral("annotation"),
                                            QStringLiteral("atnid"),
                                            QStringLiteral("atnauthor"),
                                            QStringLiteral("bkmkstart"),
                                            QStringLiteral("bkmkend"),
                                            QStringLiteral("themedata"),
                                            QStringLiteral("colorschememapping"),
                                            QStringLiteral("latentstyles"),
                                            QStringLiteral("datastore"),
                                            QStringLiteral("generator"),
                                            QStringLiteral("pnseclvl"),
                                            QStringLiteral("pn")};
        if (skipped.contains(w)) {
            skipDestination();
            return;
        }
        if (w == u"fonttbl") {
            s.dest = Destination::FontTable;
        } else if (w == u"colortbl") {
            s.dest = Destination::ColorTable;
            m_red = m_green = m_blue = -1;
        } else if (w == u"ansicpg") {
            m_codePage = n;
        } else if (w == u"deff") {
            m_defaultFont = n;
            if (s.ch.font < 0)
                s.ch.font = n;
        } else if (w == u"f") {
            if (s.dest == Destination::FontTable) {
                endFontName();
                m_fontDef = n;
                m_fonts[n];
            } else {
                s.ch.font = n;
            }
        } else if (w == u"fcharset") {
            if (s.dest == Destination::FontTable && m_fontDef >= 0)
                m_fonts[m_fontDef].charset = n;
        } else if (w == u"red" || w == u"green" || w == u"blue") {
            (w == u"red" ? m_red : w == u"green" ? m_green : m_blue) = std::clamp(n, 0, 255);
        } else if (w == u"uc") {
            s.unicodeSkip = std::max(0, n);
        } else if (w == u"u") {
            flushBytes();
            const int unit = n < 0 ? n + 65536 : n;
            addText(QString(QChar(char16_t(unit >= 0 && unit <= 0xFFFF ? unit : 0xFFFD))));
            m_skipFallback = s.unicodeSkip;
        } else if (w == u"plain") {
            s.ch = CharState();
            s.ch.font = m_defaultFont;
        } else if (w == u"fs") {
            s.ch.halfPoints = hasParam && n > 0 ? n : kDefaultHalfPoints;
        } else if (w == u"b") {
            s.ch.bold = !hasParam || n != 0;
        } else if (w == u"i") {
            s.ch.italic = !hasParam || n != 0;
        } else if (w == u"ul" || w == u"uld" || w == u"uldb" || w == u"ulth" || w == u"ulw") {
            s.ch.underline = !hasParam || n != 0;
        } else if (w == u"ulnone") {
            s.ch.underline = false;
        } else if (w == u"strike") {
            s.ch.strike = !hasParam || n != 0;
        } else if (w == u"cf") {
            s.ch.color = n;
        } else if (w == u"highlight" || w == u"cb" || w == u"chcbpat") {
            s.ch.highlight = n;
        } else if (w == u"super") {
            s.ch.script = 1;
        } else if (w == u"sub") {
            s.ch.script = -1;
        } else if (w == u"nosupersub") {
            s.ch.script = 0;
        } else if (w == u"pard") {
            s.para = ParaState();
        } else if (w == u"ql") {
            s.para.align = Qt::AlignLeft;
        } else if (w == u"qc") {
            s.para.align = Qt::AlignHCenter;
        } else if (w == u"qr") {
            s.para.align = Qt::AlignRight;
        } else if (w == u"qj" || w == u"qd") {
            s.para.align = Qt::AlignJustify;
        } else if (w == u"sb") {
            s.para.spaceBefore = n;
        } else if (w == u"sa") {
            s.para.spaceAfter = n;
        } else if (w == u"li") {
            s.para.leftIndent = n;
        } else if (w == u"ri") {
            s.para.rightIndent = n;
        } else if (w == u"fi") {
            s.para.firstIndent = n;
        } else if (w == u"sl") {
            s.para.lineSpacing = n;
        } else if (w == u"slmult") {
            s.para.lineMultiple = n != 0;
        } else if (w == u"intbl") {
            s.para.inTable = true;
        } else if (w == u"par") {
            endParagraph(false);
        } else if (w == u"cell") {
            endParagraph(true);
        } else if (w == u"row") {
            endRow();
        } else if (w == u"trowd") {
            m_cellDefs.clear();
            m_nextCell = CellDef();
            m_rowLeft = 0;
            m_rowBordered = false;
        } else if (w == u"trleft") {
            m_rowLeft = n;
        } else if (w == u"trbrdrt" || w == u"trbrdrl" || w == u"trbrdrb" || w == u"trbrdrr" ||
                   w == u"trbrdrh" || w == u"trbrdrv") {
            m_rowBordered = true;
        } else if (w == u"clbrdrt" || w == u"clbrdrl" || w == u"clbrdrb" || w == u"clbrdrr") {
            m_nextCell.bordered = true;
        } else if (w == u"brdrw") {
            m_out.borderWidth = std::clamp(n / kTwipsPerPixel, 0.5, 10.0);
        } else if (w == u"clcbpat") {
            m_nextCell.shading = n;
        } else if (w == u"cellx") {
            m_nextCell.right = n;
            m_nextCell.bordered = m_nextCell.bordered || m_rowBordered;
            m_cellDefs.push_back(m_nextCell);
            m_nextCell = CellDef();
        } else if (w == u"line") {
            addText(QString(QChar::LineSeparator));
        } else if (w == u"tab") {
            addText(QStringLiteral("\t"));
        } else if (w == u"emdash") {
            addText(QString(QChar(0x2014)));
        } else if (w == u"endash") {
            addText(QString(QChar(0x2013)));
        } else if (w == u"bullet") {
            addText(QString(QChar(0x2022)));
        } else if (w == u"lquote") {
            addText(QString(QChar(0x2018)));
        } else if (w == u"rquote") {
            addText(QString(QChar(0x2019)));
        } else if (w == u"ldblquote") {
            addText(QString(QChar(0x201C)));
        } else if (w == u"rdblquote") {
            addText(QString(QChar(0x201D)));
        }
    }

    int codePageOfFont(int font) const
    {
        const auto it = m_fonts.find(font);
        const int own = it == m_fonts.end() ? 0 : codePageOfCharset(it->second.charset);
        return own ? own : (m_codePage > 0 ? m_codePage : 1252);
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        const int font = state().dest == Destination::FontTable ? m_fontDef : state().ch.font;
        const QString text = decodeCodePage(m_bytes, codePageOfFont(font));
        m_bytes.clear();
        addText(text);
    }

    void addText(const QString& text)
    {
        if (text.isEmpty())
            return;
        State& s = state();
        switch (s.dest) {
        case Destination::Skip:
            return;
        case Destination::FontTable:
            for (const QChar c : text) {
                if (c == u';')
                    endFontName();
                else if (m_fontDef >= 0)
                    m_fontName += c;
            }
            return;
        case Destination::ColorTable:
            for (const QChar c : text) {
                if (c != u';')
                    continue;
                m_colors.push_back(
                    m_red < 0 && m_green < 0 && m_blue < 0
                        ? QColor()
                        : QColor(std::max(0, m_red), std::max(0, m_green), std::max(0, m_blue)));
                m_red = m_green = m_blue = -1;
            }
            return;
        case Destination::Text:
            break;
        }
        const QTextCharFormat format = charFormat(s.ch);
        if (!m_runs.empty() && m_runs.back().format == format)
            m_runs.back().text += text;
        else
            m_runs.push_back({text, format});
    }

    void endFontName()
    {
        if (m_fontDef >= 0 && !m_fontName.trimmed().isEmpty())
            m_fonts[m_fontDef].name = m_fontName.trimmed();
        m_fontName.clear();
    }

    QColor colorAt(int index) const
    {
        return index > 0 && index < int(m_colors.size()) ? m_colors[index] : QColor();
    }

    QTextCharFormat charFormat(const CharState& ch)
    {
        FontSpec face;
        const auto it = m_fonts.find(ch.font >= 0 ? ch.font : m_defaultFont);
        if (it != m_fonts.end() && !it->second.name.isEmpty())
            face.name = it->second.name;
        // Pixels at 96 dpi, rounded as memo fonts are, so that equal sizes print alike.
        face.height = -int(std::lround(ch.halfPoints / 2.0 * 96.0 / 72.0));
        face.style = (ch.bold ? kBold : 0) | (ch.italic ? kItalic : 0) | (ch.underline ? kUnderline : 0) |
                     (ch.strike ? kStrikeOut : 0);
        QTextCharFormat f;
        f.setFont(MakeLayoutFont(face));
        const QColor color = colorAt(ch.color);
        f.setForeground(color.isValid() ? color : QColor(Qt::black));
        const QColor back = colorAt(ch.highlight);
        if (back.isValid())
            f.setBackground(back);
        if (ch.script)
            f.setVerticalAlignment(ch.script > 0 ? QTextCharFormat::AlignSuperScript
                                                 : QTextCharFormat::AlignSubScript);
        return f;
    }

    QTextBlockFormat blockFormat(const ParaState& p) const
    {
        QTextBlockFormat f;
        f.setAlignment(p.align);
        f.setTopMargin(p.spaceBefore / kTwipsPerPixel);
        f.setBottomMargin(p.spaceAfter / kTwipsPerPixel);
        f.setLeftMargin(p.leftIndent / kTwipsPerPixel);
        f.setRightMargin(p.rightIndent / kTwipsPerPixel);
        f.setTextIndent(p.firstIndent / kTwipsPerPixel);
        if (p.lineSpacing != 0) {
            // \slN: at least N twips, exactly -N when negative, N/240 of single spacing with \slmult1.
            if (p.lineMultiple)
                f.setLineHeight(std::abs(p.lineSpacing) / 240.0 * 100.0,
                                QTextBlockFormat::ProportionalHeight);
            else if (p.lineSpacing > 0)
                f.setLineHeight(p.lineSpacing / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
            else
                f.setLineHeight(-p.lineSpacing / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
        }
        return f;
    }

    void endParagraph(bool endsCell)
    {
        RtfParagraph paragraph{blockFormat(state().para), std::move(m_runs)};
        m_runs.clear();
        if (endsCell || state().para.inTable) {
            m_cell.paragraphs.push_back(std::move(paragraph));
            if (endsCell) {
                m_cells.push_back(std::move(m_cell));
                m_cell = RtfCell();
            }
            return;
        }
        RtfBlock block;
        block.paragraph = std::move(paragraph);
        m_out.blocks.push_back(std::move(block));
        m_lastWasRow = false;
    }

    void endRow()
    {
        if (!m_cell.paragraphs.empty()) {
            m_cells.push_back(std::move(m_cell));
            m_cell = RtfCell();
        }
        if (m_cells.empty())
            return;
        RtfRow row;
        row.left = m_rowLeft / kTwipsPerPixel;
        int previous = m_rowLeft;
        for (size_t i = 0; i < m_cells.size(); ++i) {
            RtfCell& cell = m_cells[i];
            if (i < m_cellDefs.size()) {
                const CellDef& def = m_cellDefs[i];
                cell.width = std::max(1, def.right - previous) / kTwipsPerPixel;
                cell.bordered = def.bordered;
                cell.background = colorAt(def.shading);
                previous = def.right;
            } else {
                cell.width = 1440 / kTwipsPerPixel; // a cell the row does not define: an inch
            }
            row.cells.push_back(std::move(cell));
        }
        m_cells.clear();
        if (!m_lastWasRow || m_out.blocks.empty()) {
            m_out.blocks.emplace_back();
            m_lastWasRow = true;
        }
        m_out.blocks.back().rows.push_back(std::move(row));
    }

    const QString& m_in;
    qsizetype m_at = 0;
    std::vector<State> m_stack;
    RtfContent m_out;

    QByteArray m_bytes; // \'hh bytes waiting to be decoded together (a Chinese character is two of them)
    int m_skipFallback = 0;
    bool m_starred = false;
    int m_codePage = 0;
    int m_defaultFont = 0;

    std::map<int, FontEntry> m_fonts;
    int m_fontDef = -1;
    QString m_fontName;
    std::vector<QColor> m_colors;
    int m_red = -1, m_green = -1, m_blue = -1;

    std::vector<RtfRun> m_runs;
    RtfCell m_cell;
    std::vector<RtfCell> m_cells;
    std::vector<CellDef> m_cellDefs;
    CellDef m_nextCell;
    int m_rowLeft = 0;
    bool m_rowBordered = false;
    bool m_lastWasRow = false;
};

RtfContent readPlainLines(const QString& text)
{
    RtfContent content;
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& line : normalised.split(u'\n')) {
        RtfBlock block;
        QTextCharFormat format;
        format.setFont(MakeLayoutFont(FontSpec()));
        if (!line.isEmpty())
            block.paragraph.runs.push_back({line, format});
        content.blocks.push_back(std::move(block));
    }
    return content;
}

// Bytes of an RTF file as RTF text: bytes beyond ASCII become the \'hh escapes they stand for, so that one
// reader decodes every byte in its code page.
QString rtfFromBytes(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        if (u < 0x80)
            out += QChar(u);
        else
            out += QStringLiteral("\\'%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return out;
}

bool isHex(QStringView text)
{
    if (text.size() < 2 || text.size() % 2)
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return isxdigit(c.unicode()) && c.unicode() < 128; });
}

} // namespace

QString RtfContent::plainText() const
{
    QString out;
    auto add = [&out](const RtfParagraph& p) {
        for (const RtfRun& run : p.runs)
            out += run.text;
        out += u'\n';
    };
    for (const RtfBlock& block : blocks) {
        if (block.rows.empty()) {
            add(block.paragraph);
            continue;
        }
        for (const RtfRow& row : block.rows) {
            for (const RtfCell& cell : row.cells) {
                for (const RtfParagraph& p : cell.paragraphs)
                    add(p);
            }
        }
    }
    return out;
}

RtfContent ReadRtf(const QString& rtf)
{
    const qsizetype start = rtf.indexOf(QStringLiteral("{\\rtf"));
    if (start < 0)
        return readPlainLines(rtf);
    const QString text = rtf.mid(start);
    return RtfReader(text).read();
}

QString RtfSourceOf(const LayoutNode& node)
{
    // Files name the attribute after the rich-edit control they saved, or after its text; the value is the
    // RTF itself or its bytes in hex.
    auto candidate = [](const QString& name) {
        return name.startsWith(u"RichEdit", Qt::CaseInsensitive) ||
               name.startsWith(u"Rich", Qt::CaseInsensitive) ||
               name.compare(u"Text", Qt::CaseInsensitive) == 0 ||
               name.startsWith(u"Memo.", Qt::CaseInsensitive) ||
               name.endsWith(u"PropData", Qt::CaseInsensitive);
    };
    QString fallback;
    for (const LayoutAttribute& a : node.attributes) {
        if (!candidate(a.name))
            continue;
        const QString value = a.value.trimmed();
        if (value.contains(u"{\\rtf"))
            return value.mid(value.indexOf(u"{\\rtf"));
        if (isHex(value)) {
            const QByteArray bytes = QByteArray::fromHex(value.toLatin1());
            const qsizetype at = bytes.indexOf("{\\rtf");
            if (at >= 0)
                return rtfFromBytes(bytes.mid(at));
        }
        if (fallback.isEmpty())
            fallback = a.value;
    }
    return fallback;
}

namespace {

// Lays the content into a document, putting the expressions' values in their place.
class DocumentBuilder
{
public:
    DocumentBuilder(QTextDocument& document, const std::vector<TextSegment>& segments,
                    const QStringList* values)
        : m_values(values), m_cursor(&document)
    {
        qsizetype at = 0;
        int piece = 0;
        for (const TextSegment& s : segments) {
            const qsizetype length = s.text.size();
            if (s.kind != TextSegment::Literal)
                m_ranges.push_back({at, at + length, piece++});
            at += length;
        }
        if (m_values && m_values->size() != piece)
            m_values = nullptr;
    }

    void build(const RtfContent& content)
    {
        bool reuseBlock = true; // the document's first block, and the one Qt keeps after every table
        double spaceAfter = 0;
        QTextTable* table = nullptr; // the table just laid, while no paragraph follows it
        for (const RtfBlock& block : content.blocks) {
            if (block.rows.empty()) {
                QTextBlockFormat format = spaced(block.paragraph.format, spaceAfter);
                if (table) {
                    // Qt lays out the first paragraph after a table without its space before; the table
                    // keeps that space below itself instead.
                    QTextTableFormat tableFormat = table->format().toTableFormat();
                    tableFormat.setBottomMargin(format.topMargin());
                    table->setFormat(tableFormat);
                    format.setTopMargin(0);
                    table = nullptr;
                }
                if (reuseBlock)
                    m_cursor.setBlockFormat(format);
                else
                    m_cursor.insertBlock(format);
                reuseBlock = false;
                addRuns(m_cursor, block.paragraph);
                continue;
            }
            spaceAfter = 0;
            table = addTable(block, content.borderWidth);
            m_cursor.movePosition(QTextCursor::End);
            reuseBlock = true;
        }
    }

private:
    struct Range
    {
        qsizetype start;
        qsizetype end;
        int piece;
    };

    QTextTable* addTable(const RtfBlock& block, double borderWidth)
    {
        int columns = 0;
        bool bordered = false;
        for (const RtfRow& row : block.rows) {
            columns = std::max(columns, int(row.cells.size()));
            for (const RtfCell& cell : row.cells)
                bordered = bordered || cell.bordered;
        }
        QTextTableFormat format;
        format.setBorder(bordered ? borderWidth : 0);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(Qt::black);
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(2);
        format.setMargin(0);
        format.setLeftMargin(std::max(0.0, block.rows.front().left));
        format.setAlignment(Qt::AlignLeft);
        QList<QTextLength> widths;
        for (int c = 0; c < columns; ++c) {
            double width = 0;
            for (const RtfRow& row : block.rows) {
                if (c < int(row.cells.size())) {
                    width = row.cells[c].width;
                    break;
                }
            }
            widths << QTextLength(QTextLength::FixedLength, width);
        }
        format.setColumnWidthConstraints(widths);
        QTextTable* table = m_cursor.insertTable(int(block.rows.size()), columns, format);
        for (int r = 0; r < int(block.rows.size()); ++r) {
            const RtfRow& row = block.rows[r];
            for (int c = 0; c < int(row.cells.size()); ++c) {
                const RtfCell& cell = row.cells[c];
                QTextTableCell tableCell = table->cellAt(r, c);
                if (cell.background.isValid()) {
                    QTextCharFormat cellFormat = tableCell.format();
                    cellFormat.setBackground(cell.background);
                    tableCell.setFormat(cellFormat);
                }
                QTextCursor cursor = tableCell.firstCursorPosition();
                bool first = true;
                double spaceAfter = 0;
                for (const RtfParagraph& p : cell.paragraphs) {
                    const QTextBlockFormat format = spaced(p.format, spaceAfter);
                    if (first)
                        cursor.setBlockFormat(format);
                    else
                        cursor.insertBlock(format);
                    first = false;
                    addRuns(cursor, p);
                }
            }
        }
        return table;
    }

    // Space after a paragraph and space before the next add up in RTF, where Qt would keep only the larger:
    // each paragraph takes its predecessor's space after as part of its own space before.
    static QTextBlockFormat spaced(QTextBlockFormat format, double& spaceAfter)
    {
        const double after = format.bottomMargin();
        format.setTopMargin(format.topMargin() + spaceAfter);
        format.setBottomMargin(0);
        spaceAfter = after;
        return format;
    }

    void addRuns(QTextCursor& cursor, const RtfParagraph& paragraph)
    {
        if (!paragraph.runs.empty())
            cursor.setBlockCharFormat(paragraph.runs.front().format);
        for (const RtfRun& run : paragraph.runs)
            addRun(cursor, run);
        ++m_at; // the paragraph's end
    }

    void addRun(QTextCursor& cursor, const RtfRun& run)
    {
        const qsizetype start = m_at;
        const qsizetype end = m_at + run.text.size();
        m_at = end;
        if (!m_values) {
            cursor.insertText(run.text, run.format);
            return;
        }
        qsizetype at = start;
        while (at < end) {
            while (m_next < m_ranges.size() && m_ranges[m_next].end <= at)
                ++m_next;
            if (m_next < m_ranges.size() && m_ranges[m_next].start <= at) {
                const Range& range = m_ranges[m_next];
                if (at == range.start)
                    cursor.insertText(m_values->at(range.piece), run.format);
                at = std::min(end, range.end);
                continue;
            }
            const qsizetype stop = m_next < m_ranges.size() ? std::min(end, m_ranges[m_next].start) : end;
            cursor.insertText(run.text.mid(at - start, stop - at), run.format);
            at = stop;
        }
    }

    const QStringList* m_values;
    QTextCursor m_cursor;
    std::vector<Range> m_ranges;
    size_t m_next = 0;
    qsizetype m_at = 0;
};

} // namespace

std::unique_ptr<QTextDocument> MakeRtfDocument(const RtfContent& content,
                                               const std::vector<TextSegment>& segments,
                                               const QStringList* fieldTexts)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(MakeLayoutFont(FontSpec()));
    DocumentBuilder builder(*document, segments, fieldTexts);
    builder.build(content);
    return document;
}

} // namespace report
