#include "Barcode.h"

#include <QFont>
#include <QHash>
#include <QPainter>

#include <qrencode.h>
#include <zint.h>

#include <memory>

namespace report {

namespace {

int zintSymbology(const QString& type)
{
    static const QHash<QString, int> kinds = {{QStringLiteral("bccodeean13"), BARCODE_EANX},
                                              {QStringLiteral("bccodeean8"), BARCODE_EANX},
                                              {QStringLiteral("bccodeupc_a"), BARCODE_UPCA},
                                              {QStringLiteral("bccode128"), BARCODE_CODE128},
                                              {QStringLiteral("bccode128a"), BARCODE_CODE128},
                                              {QStringLiteral("bccode128b"), BARCODE_CODE128},
                                              {QStringLiteral("bccode128c"), BARCODE_CODE128},
                                              {QStringLiteral("bccode39"), BARCODE_CODE39},
                                              {QStringLiteral("bccode39extended"), BARCODE_EXCODE39},
                                              {QStringLiteral("bccode_2_5_interleaved"), BARCODE_C25INTER},
                                              {QStringLiteral("bccodecodabar"), BARCODE_CODABAR},
                                              {QStringLiteral("bccode93"), BARCODE_CODE93},
                                              {QStringLiteral("bccodemsi"), BARCODE_MSI_PLESSEY},
                                              {QStringLiteral("bccodepdf417"), BARCODE_PDF417},
                                              {QStringLiteral("bccodedatamatrix"), BARCODE_DATAMATRIX}};
    return kinds.value(type.trimmed().toLower(), -1);
}

BarcodeDrawing makeQr(const QString& data, QString* error)
{
    BarcodeDrawing d;
    const QByteArray utf8 = data.toUtf8();
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M), QRcode_free);
    if (!code) {
        if (error)
            *error = QStringLiteral("QR code cannot hold this text");
        return d;
    }
    // Four modules of quiet zone, as readers expect.
    constexpr int quiet = 4;
    const int n = code->width;
    d.size = QSizeF(n + 2 * quiet, n + 2 * quiet);
    for (int y = 0; y < n; ++y) {
        int x = 0;
        while (x < n) {
            if (!(code->data[y * n + x] & 1)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < n && (code->data[y * n + x] & 1))
                ++x;
            d.bars.emplace_back(start + quiet, y + quiet, x - start, 1);
        }
    }
    return d;
}

} // namespace

bool IsTwoDimensional(const QString& type)
{
    const QString t = type.trimmed().toLower();
    return t == u"bccodeqr" || t == u"bccodepdf417" || t == u"bccodedatamatrix" || t == u"bccodeaztec";
}

BarcodeDrawing MakeBarcode(const QString& type, const QString& data, bool showText, QString* error)
{
    if (data.isEmpty())
        return {};
    if (type.trimmed().compare(u"bcCodeQR", Qt::CaseInsensitive) == 0)
        return makeQr(data, error);
    const int symbology = zintSymbology(type);
    if (symbology < 0) {
        if (error)
            *error = QStringLiteral("barcode type %1 is not supported").arg(type);
        return {};
    }
    BarcodeDrawing d;
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        return d;
    symbol->symbology = symbology;
    symbol->show_hrt = showText ? 1 : 0;
    symbol->input_mode = UNICODE_MODE;
    const QByteArray bytes = data.toUtf8();
    const int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                   int(bytes.size()));
    if (rc >= ZINT_ERROR || ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector) {
        if (error)
            *error = QString::fromLatin1(symbol->errtxt);
        return d;
    }
    const zint_vector* v = symbol->vector;
    d.size = QSizeF(v->width, v->height);
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next) {
        if (r->colour == -1 || r->colour == 7)
            d.bars.emplace_back(r->x, r->y, r->width, r->height);
    }
    for (const zint_vector_string* s = v->strings; s; s = s->next)
        d.texts.push_back({QPointF(s->x, s->y), s->fsize,
                           QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length)});
    return d;
}

void DrawBarcode(QPainter& p, const BarcodeDrawing& d, const QRectF& target, bool keepAspect)
{
    if (!d.isValid() || target.width() <= 0 || target.height() <= 0)
        return;
    double sx = target.width() / d.size.width();
    double sy = target.height() / d.size.height();
    QPointF origin = target.topLeft();
    if (keepAspect) {
        sx = sy = std::min(sx, sy);
        origin +=
            QPointF((target.width() - d.size.width() * sx) / 2, (target.height() - d.size.height() * sy) / 2);
    }
    p.save();
    p.setPen(Qt::NoPen);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const QRectF& bar : d.bars)
        p.fillRect(
            QRectF(origin.x() + bar.x() * sx, origin.y() + bar.y() * sy, bar.width() * sx, bar.height() * sy),
            Qt::black);
    p.setPen(Qt::black);
    for (const BarcodeText& t : d.texts) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(std::max(1, int(t.size * sy)));
        p.setFont(font);
        const QPointF base(origin.x() + t.baselineCentre.x() * sx, origin.y() + t.baselineCentre.y() * sy);
        const QRectF box(base.x() - 200, base.y() - t.size * sy, 400, t.size * sy * 1.3);
        p.drawText(box, Qt::AlignHCenter | Qt::AlignTop, t.text);
    }
    p.restore();
}

} // namespace report
