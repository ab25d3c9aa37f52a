#pragma once

#include <QFont>
#include <QGraphicsObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <vector>

#include <QAbstractSeries>
#include <QPieSeries>

class QChart;

// The texts a statistics chart writes over its plot: the value marks, the date or product labels under the
// bars and points, and the slices' labels of a pie. The toolkit's own marks print amounts as "1.23457e+06"
// and its category labels shrink to "202…" when room runs short; these are laid out for the room the chart
// has each time it changes: a mark that would cover another is left out, labels are thinned or stood upright,
// never cut.
class ChartMarks : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit ChartMarks(QChart* chart);

    // Bars or points over x = 0, 1, 2 … of `series`, one label and one value text per point (an empty value
    // text: no mark, as for a day without receipts).
    void showSeries(QAbstractSeries* series, bool bars, const QStringList& labels,
                    const std::vector<qreal>& ys, const QStringList& values, const QString& axisTitle);
    // One label per slice of `pie`, in the slices' order.
    void showPie(QPieSeries* pie, const QStringList& labels);
    void clear();

    // The chart a ChartMarks has been put on, or nullptr.
    static ChartMarks* of(const QChart* chart);

    QStringList valueTexts() const { return m_values; }
    QStringList labels() const { return m_labels; }
    // The marks and labels as last laid out: what a person sees.
    QStringList shownTexts() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    struct Placed
    {
        QString text;
        QRectF box;
        bool upright = false;
        bool onBar = false; // written inside a bar: light text on the bar's colour
        Qt::Alignment alignment = Qt::AlignCenter;
        bool pie = false;
        QPointF anchor; // where a pie label's line starts
        QPointF elbow;
    };
    void relayout();
    void layOutSeries();
    void layOutPie();

    QChart* m_chart;
    QPointer<QAbstractSeries> m_series;
    QPointer<QPieSeries> m_pie;
    bool m_bars = false;
    QStringList m_labels;
    QStringList m_values;
    std::vector<qreal> m_ys;
    QString m_axisTitle;
    QFont m_font;
    std::vector<Placed> m_placed;
    QRectF m_titleBox;
    bool m_relayingOut = false;
};

// Where the labels of a pie go: beside the pie, right of it for the slices on its right half and left for the
// others, each as near its slice's height as the labels above and below it let it be, none covering another
// and none leaving `area`. `midAngles` in degrees clockwise from twelve o'clock; the boxes come in the same
// order.
std::vector<QRectF> LayOutPieLabels(const QPointF& centre, qreal radius, const std::vector<qreal>& midAngles,
                                    const std::vector<QSizeF>& sizes, const QRectF& area);
