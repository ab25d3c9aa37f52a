#pragma once

#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

// Barcodes drawn as vectors (bars stay sharp on any printer): 1D symbols through libzint, QR through
// libqrencode.
namespace report {

struct BarcodeText
{
    QPointF baselineCentre; // in the drawing's units
    double size = 0;        // font height in the drawing's units
    QString text;
};

struct BarcodeDrawing
{
    QSizeF size; // whole symbol, quiet zone included
    std::vector<QRectF> bars;
    std::vector<BarcodeText> texts;
    bool isValid() const { return !bars.empty() && size.width() > 0 && size.height() > 0; }
};

// `type` is the layout's bar type (bcCodeEAN13, bcCode128, bcCode39, bcCodeQR, …, by name as the format
// writes them). An empty drawing when the data cannot be encoded in that symbol; `error` then says why.
BarcodeDrawing MakeBarcode(const QString& type, const QString& data, bool showText, QString* error = nullptr);
bool IsTwoDimensional(const QString& type);

// Scales the drawing into `target`: a 2D symbol keeps its square modules and is centred, a 1D symbol fills
// the rectangle.
void DrawBarcode(QPainter& painter, const BarcodeDrawing& drawing, const QRectF& target, bool keepAspect);

} // namespace report
