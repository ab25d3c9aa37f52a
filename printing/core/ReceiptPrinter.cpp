#include "ReceiptPrinter.h"

#include "ADOHelper.h"
#include "CurrentUser.h"
#include "IniHelper.h"
#include "LanguageHelper.h"
#include "LayoutCoverage.h"
#include "Money.h"
#include "PrintSink.h"
#include "Prompts.h"
#include "SearchFileHelper.h"
#include "VoidMarks.h"

#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>

namespace {

Fetched<report::DataSet> readDataSet(const QString& name, const QString& sql, const QVariantList& params)
{
    Query query;
    if (const SqlResult opened = OpenQuery(query, sql, params); !opened)
        return opened;
    QStringList fields;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        fields.append(record.fieldName(i));
    report::DataSet set(name, fields);
    while (query.next()) {
        QVariantList row;
        row.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            row.append(query.value(i));
        set.addRow(std::move(row));
    }
    return set;
}

Fetched<bool> receiptExists(const QString& receiptNO)
{
    Query query;
    const SqlResult opened = OpenQuery(
        query, QStringLiteral(" select ReceiptNO from tb_ReceiptMain where ReceiptNO = ? "), {receiptNO});
    if (!opened)
        return opened;
    return query.next();
}

// The digit boxes are fed by the line's Money1 … Money9, which hold the last ten characters of the amount
// text ("9999999.99"); a longer amount would print with its leading digits silently gone.
constexpr int kDigitBoxCharacters = 10;

bool printsDigitBoxes(const report::Layout& layout)
{
    static const QRegularExpression digitField(QStringLiteral("^money[1-9]$"));
    for (const report::PageDef& page : layout.pages) {
        for (const report::BandDef& band : page.bands) {
            for (const report::ObjectDef& object : band.objects) {
                if (object.dataSet == u"detail" && digitField.match(object.dataField).hasMatch())
                    return true;
                for (const report::TextSegment& segment : object.segments) {
                    if (segment.dataSet == u"detail" && digitField.match(segment.field).hasMatch())
                        return true;
                }
            }
        }
    }
    return false;
}

// The first line whose amount does not fit the digit boxes, as a message; nothing when all fit.
std::optional<QString> amountTooLongForDigitBoxes(const report::DataSet& detail)
{
    const int index = detail.fieldIndex(QStringLiteral("index"));
    const int subTotal = detail.fieldIndex(QStringLiteral("subtotal"));
    for (int row = 0; row < detail.rowCount(); ++row) {
        const QString amount = FormatMoney(detail.value(row, subTotal).toDouble());
        if (amount.size() > kDigitBoxCharacters)
            return QStringLiteral("第 %1 行的金额 %2 超出了模板的金额格（最多 9999999.99），收据未打印。"
                                  "请改用不带金额格的模板，例如“（自适应行数）”或“无明细”的模板。")
                .arg(detail.value(row, index).toString(), amount);
    }
    return std::nullopt;
}

} // namespace

ReceiptPrintOptions ReadReceiptPrintOptions()
{
    ReceiptPrintOptions o;
    o.portrait = ReadIniBool(kMainSection, QStringLiteral("isPortrait"), true);
    // The copies box accepts an empty text or 0; at least one copy is printed all the same.
    o.copies = std::clamp(ReadIniInteger(kMainSection, QStringLiteral("PrintCopies"), 1), 1, 99);
    o.lian2 = ReadIniBool(kMainSection, QStringLiteral("isLian2"), false);
    o.lian3 = ReadIniBool(kMainSection, QStringLiteral("isLian3"), false);
    o.lian1 = ReadIniString(kMainSection, QStringLiteral("Lian1"), QStringLiteral("① 存根联"));
    o.lian2Label = ReadIniString(kMainSection, QStringLiteral("Lian2"), QStringLiteral("② 客户联"));
    o.lian3Label = ReadIniString(kMainSection, QStringLiteral("Lian3"), QStringLiteral("③ 财务联"));
    return o;
}

Fetched<std::vector<report::DataSet>> LoadReceiptDataSets(const QString& receiptNO)
{
    const struct
    {
        QString name;
        QString sql;
        QVariantList params;
    } reads[] = {
        {QStringLiteral("Setting"),
         QStringLiteral(" select * \r\n from tb_PrintSetting \r\n where id = 1 \r\n"),
         {}},
        // Whether the receipt is void comes with it, as the field Voided (1 or 0), which a layout may print
        // too.
        {QStringLiteral("Main"),
         QStringLiteral(" select m.*, %1 as Voided from tb_ReceiptMain m \r\n  where m.ReceiptNO  = ?\r\n")
             .arg(VoidedFlagSql(QStringLiteral("m"))),
         {receiptNO}},
        {QStringLiteral("Detail"),
         QStringLiteral(
             " select * \r\n from tb_ReceiptDetail \r\n where ReceiptNO = ?\r\n order by ID asc \r\n"),
         {receiptNO}},
    };
    std::vector<report::DataSet> sets;
    for (const auto& read : reads) {
        Fetched<report::DataSet> set = readDataSet(read.name, read.sql, read.params);
        if (!set)
            return set.result();
        sets.push_back(std::move(*set));
    }
    return sets;
}

QImage LoadPictureFile(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty() || !QFileInfo(trimmed).isFile())
        return QImage();
    QImageReader reader(trimmed);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    // A logo or QR code is small; a huge or unreadable picture is skipped rather than exhausting memory.
    if (!reader.canRead() || (size.isValid() && qint64(size.width()) * size.height() > 40'000'000))
        return QImage();
    return reader.read();
}

bool LoadReceiptLayout(report::ReportEngine& engine, const QString& layoutPath,
                       const ReceiptPrintOptions& options, QString* error)
{
    engine.clear();
    if (!engine.loadFromFile(layoutPath, error))
        return false;
    engine.setPortrait(options.portrait);
    return true;
}

bool PrepareReceiptParts(report::ReportEngine& engine, std::vector<report::DataSet> sets,
                         const ReceiptPrintOptions& options, QString* error, QHash<QString, QImage>* pictures)
{
    if (printsDigitBoxes(engine.layout())) {
        if (const std::optional<QString> tooLong = amountTooLongForDigitBoxes(sets.back())) {
            *error = *tooLong;
            return false;
        }
    }
    const report::DataSet& setting = sets.front();
    for (const auto& [field, object] : {std::pair{QStringLiteral("logo"), QStringLiteral("picLogo")},
                                        std::pair{QStringLiteral("qrcode"), QStringLiteral("picQRCode")}}) {
        if (!engine.hasObject(object))
            continue;
        const QString file = setting.value(0, setting.fieldIndex(field)).toString();
        const auto kept = pictures ? pictures->constFind(file) : QHash<QString, QImage>::const_iterator();
        const QImage image = pictures && kept != pictures->cend() ? *kept : LoadPictureFile(file);
        if (pictures)
            pictures->insert(file, image);
        if (!image.isNull())
            engine.setPicture(object, image);
    }
    // Layouts made elsewhere name the school's settings and the person printing as report variables.
    for (const QString& field : setting.fields())
        engine.setVariable(field, setting.value(0, setting.fieldIndex(field.toLower())));
    engine.setVariable(QStringLiteral("UserName"), CurrentUser.UserName);
    engine.setVariable(QStringLiteral("RealName"), CurrentUser.RealName);
    // A void receipt is still printed, as the record it is, with the word across every page of every part.
    const report::DataSet& header = sets.at(1);
    const bool voided = header.value(0, header.fieldIndex(QStringLiteral("voided"))).toInt() == 1;
    engine.setPageStamp(voided ? kVoidWord : QString());
    for (report::DataSet& set : sets)
        engine.addDataSet(std::move(set));

    const QString mmLian = QStringLiteral("mmLian");
    engine.setMemoText(mmLian, options.lian1);
    engine.prepare(false);
    if (options.lian2) {
        engine.setMemoText(mmLian, options.lian2Label);
        engine.prepare(true);
    }
    if (options.lian3) {
        engine.setMemoText(mmLian, options.lian3Label);
        engine.prepare(true);
    }
    return true;
}

bool PrepareReceipt(report::ReportEngine& engine, const QString& layoutPath, const QString& receiptNO,
                    int* copies, QString* error)
{
    const ReceiptPrintOptions options = ReadReceiptPrintOptions();
    if (!LoadReceiptLayout(engine, layoutPath, options, error))
        return false;
    Fetched<std::vector<report::DataSet>> read = LoadReceiptDataSets(receiptNO);
    if (!read) {
        // A receipt printed without its data would look like a blank one that was paid.
        *error = read.result().reportText(QStringLiteral("GetQuery"));
        engine.clear();
        return false;
    }
    if (!PrepareReceiptParts(engine, std::move(*read), options, error)) {
        engine.clear();
        return false;
    }
    if (copies)
        *copies = options.copies;
    return true;
}

bool LayoutIsFullSheet(const QString& layoutPath)
{
    const std::optional<report::LayoutDocument> doc = report::ReadLayoutFile(layoutPath, nullptr);
    if (!doc)
        return true;
    const report::Layout layout = report::CompileLayout(*doc);
    for (const report::PageDef& page : layout.pages) {
        const double shortSide = std::min(page.paperWidth, page.paperHeight);
        const double longSide = std::max(page.paperWidth, page.paperHeight);
        if (shortSide < 200 || longSide < 287)
            return false;
    }
    return true;
}

QString UnprintableNotice(const report::LayoutDocument& document)
{
    const std::vector<report::UnprintableObject> objects = report::UnprintableObjects(document);
    if (objects.empty())
        return QString();
    QStringList lines;
    for (const report::UnprintableObject& o : objects)
        lines.append(TranslatePattern(QStringLiteral("%1（%2）"), o.name, TranslateText(o.what)));
    return TranslatePattern(QStringLiteral("此版式中有 %1 个对象无法打印：%2"),
                            QString::number(objects.size()), u'\n' + lines.join(u'\n'));
}

QString CurrentReceiptTemplateName()
{
    const QStringList names = TemplateNames();
    if (names.isEmpty())
        return QString();
    return names.value(RememberedTemplateIndex(), names.first());
}

int RememberedTemplateIndex()
{
    const QString name = ReadIniString(kMainSection, QStringLiteral("ReceiptTemplateName"), QString());
    if (const qsizetype byName = name.isEmpty() ? -1 : TemplateNames().indexOf(name); byName >= 0)
        return int(byName);
    return ReadIniInteger(kMainSection, QStringLiteral("ReceiptTemplateIndex"), 0);
}

void RememberTemplateChoice(int index, const QString& name)
{
    WriteIniInteger(kMainSection, QStringLiteral("ReceiptTemplateIndex"), index);
    WriteIniString(kMainSection, QStringLiteral("ReceiptTemplateName"), name);
}

namespace {

// The file of the layout `templateName`; empty, the user told, when there is none.
QString usableTemplatePath(const QString& templateName)
{
    const QString path = TemplateFilePath(templateName);
    if (templateName.isEmpty() || !QFileInfo(path).isFile()) {
        ShowNoticeBox(
            TranslatePattern(QStringLiteral("找不到收据模板“%1”，请在“收据模板”中重新选择。"), templateName));
        return QString();
    }
    return path;
}

// What the engine leaves empty is said before the first print with this version of the file, not before
// every receipt of the day.
void tellUnprintableOnce(const QString& path)
{
    static QSet<QString> toldAbout;
    const QString version = path + u'|' + QFileInfo(path).lastModified().toString(Qt::ISODateWithMs);
    if (toldAbout.contains(version))
        return;
    toldAbout.insert(version);
    if (const std::optional<report::LayoutDocument> doc = report::ReadLayoutFile(path, nullptr)) {
        if (const QString notice = UnprintableNotice(*doc); !notice.isEmpty())
            ShowNoticeBox(notice);
    }
}

bool sendPages(const report::PreparedReport& pages, const QString& templateName, bool preview, int copies,
               PrintSink* sink)
{
    if (!sink)
        sink = DefaultPrintSink();
    if (sink)
        return sink->output(pages, preview, copies);
    const std::unique_ptr<PrintSink> dialogs = MakeDesktopPrintSink(templateName);
    return dialogs && dialogs->output(pages, preview, copies);
}

} // namespace

bool PrintReceiptWithTemplate(const QString& receiptNO, const QString& templateName, bool preview,
                              PrintSink* sink)
{
    if (receiptNO.trimmed().isEmpty()) {
        ShowNoticeBox(QStringLiteral("请先在收据列表中选中要打印的收据！"));
        return false;
    }
    const Fetched<bool> exists = receiptExists(receiptNO);
    if (!exists && !exists.result().noDatabase()) {
        ReportSqlError(QStringLiteral("GetQuery"), exists.result());
        return false;
    }
    if (!exists || !*exists) {
        ShowNoticeBox(TranslatePattern(
            QStringLiteral("收据 %1 不存在，可能已被删除，请按“刷新”（F5）刷新收据列表。"), receiptNO));
        return false;
    }
    const QString path = usableTemplatePath(templateName);
    if (path.isEmpty())
        return false;
    report::ReportEngine engine;
    int copies = 1;
    QString error;
    if (!PrepareReceipt(engine, path, receiptNO, &copies, &error)) {
        ShowErrorBox(TranslatePattern(QStringLiteral("收据模板“%1”不能使用：%2"), templateName, error));
        return false;
    }
    if (engine.prepared().pages.empty()) {
        ShowNoticeBox(TranslatePattern(QStringLiteral("收据模板“%1”中没有可打印的页面。"), templateName));
        return false;
    }
    tellUnprintableOnce(path);
    return sendPages(engine.prepared(), templateName, preview, copies, sink);
}

ListPrintOutcome PrintReceiptsWithTemplate(const QStringList& receiptNOs, const QString& templateName,
                                           bool preview, PrintSink* sink, const ListPrintProgress& progress)
{
    if (receiptNOs.isEmpty()) {
        ShowNoticeBox(QStringLiteral("收据列表中没有可打印的收据。"));
        return ListPrintOutcome::Failed;
    }
    const QString path = usableTemplatePath(templateName);
    if (path.isEmpty())
        return ListPrintOutcome::Failed;
    const ReceiptPrintOptions options = ReadReceiptPrintOptions();
    report::ReportEngine engine;
    QString error;
    if (!LoadReceiptLayout(engine, path, options, &error)) {
        ShowErrorBox(TranslatePattern(QStringLiteral("收据模板“%1”不能使用：%2"), templateName, error));
        return ListPrintOutcome::Failed;
    }
    const auto cancelled = [] {
        ShowNoticeBox(QStringLiteral("已取消打印，没有发送任何收据。"));
        return ListPrintOutcome::Cancelled;
    };
    // The whole document is made before anything is sent: a cancel or a receipt that cannot be printed
    // leaves the printer with nothing rather than with half a period. Each receipt brings its parts, as
    // many times over as the copies say, so the copies of one receipt lie together.
    const int total = int(receiptNOs.size());
    const int times = preview ? 1 : options.copies;
    report::PreparedReport document;
    QHash<QString, QImage> pictures; // the logo is read once, not once per receipt
    for (int i = 0; i < total; ++i) {
        if (progress && !progress(i, total))
            return cancelled();
        const QString& receiptNO = receiptNOs.at(i);
        Fetched<std::vector<report::DataSet>> read = LoadReceiptDataSets(receiptNO);
        if (!read) {
            ShowPlainBox(read.result().reportText(QStringLiteral("GetQuery")));
            return ListPrintOutcome::Failed;
        }
        if (read->at(1).rowCount() == 0) {
            ShowNoticeBox(TranslatePattern(
                QStringLiteral("收据 %1 不存在，可能已被删除，请按“刷新”（F5）刷新收据列表。"), receiptNO));
            return ListPrintOutcome::Failed;
        }
        if (!PrepareReceiptParts(engine, std::move(*read), options, &error, &pictures)) {
            ShowErrorBox(TranslatePattern(QStringLiteral("收据 %1 不能打印：%2"), receiptNO, error));
            return ListPrintOutcome::Failed;
        }
        report::PreparedReport receipt = engine.takePrepared();
        for (int copy = 1; copy < times; ++copy)
            document.pages.insert(document.pages.end(), receipt.pages.begin(), receipt.pages.end());
        std::move(receipt.pages.begin(), receipt.pages.end(), std::back_inserter(document.pages));
    }
    if (progress && !progress(total, total))
        return cancelled();
    if (document.pages.empty()) {
        ShowNoticeBox(TranslatePattern(QStringLiteral("收据模板“%1”中没有可打印的页面。"), templateName));
        return ListPrintOutcome::Failed;
    }
    tellUnprintableOnce(path);
    return sendPages(document, templateName, preview, 1, sink) ? ListPrintOutcome::Sent
                                                               : ListPrintOutcome::Failed;
}

bool PrintReceipt(const QString& receiptNO, bool preview, PrintSink* sink)
{
    return PrintReceiptWithTemplate(receiptNO, CurrentReceiptTemplateName(), preview, sink);
}

Fetched<std::optional<PrintSetting>> ReadPrintSetting()
{
    Query query;
    const SqlResult opened =
        OpenQuery(query, QStringLiteral(" select * \r\n from tb_PrintSetting \r\n where id = 1\r\n"));
    if (!opened)
        return opened;
    if (!query.next())
        return std::optional<PrintSetting>();
    auto text = [&](const char* column) { return query.value(QLatin1String(column)).toString(); };
    return std::optional<PrintSetting>(
        PrintSetting{text("Logo"), text("QRCode"), text("ReceiptTitle"), text("BottomRemark")});
}

SqlResult SavePrintSetting(const PrintSetting& setting)
{
    DbConnection connection;
    return RunSql(connection,
                  QStringLiteral(" update tb_PrintSetting set \r\n Logo =?\r\n,QRCode =?\r\n"
                                 ",ReceiptTitle =?\r\n,BottomRemark =?\r\n where id = 1 \r\n"),
                  {setting.logo, setting.qrCode, setting.receiptTitle, setting.bottomRemark});
}
