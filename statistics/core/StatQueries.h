#pragma once

#include "ADOHelper.h"
#include "RowTableModel.h"
#include "StatConditions.h"

#include <QByteArray>
#include <QDate>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <utility>
#include <vector>

// The statistics themselves, apart from any window: which receipts the conditions admit, and what is summed.
// Every value travels as a bound parameter; amounts are added in whole cents so totals are exact.

// The void receipts the conditions admit: stored and shown apart, never part of a sum.
struct VoidedTotal
{
    int receipts = 0;
    qint64 cents = 0; // their receipts' totals added up
};

// The receipt statistics as the window shows them, streamed from the query into one compact store: the grid
// rows packed for RowTableModel (a running number, the columns of the window's grid, the total row, then the
// void receipts' row when there are any) and the sum of each day that has receipts, oldest first, for the
// chart. The receipts, the days and the total are those of the valid receipts.
struct ReceiptStatistics
{
    PackedRows gridRows;
    std::vector<std::pair<QDate, qint64>> dayTotals;
    int receipts = 0;
    qint64 totalCents = 0;
    VoidedTotal voided;
};

// One product in one unit over the admitted receipts' lines.
struct SaleStatRow
{
    QString product; // as the grid shows it: one spelling for every unit of the product
    QString
        productKey; // what the lines of one product have in common (the name in the database's lower case)
    QString unit;
    qint64 quantityHundredths = 0; // quantities may carry two decimals, so they are summed in hundredths too
    qint64 amountCents = 0;
};

struct StatDetailLine
{
    QString receiptNO;
    QString product;
    QString unit;
    QString quantity; // as stored
    QString price;    // two decimals
    QString amount;   // two decimals
    QString remark;
};

// The statement and its parameters, exposed so that a benchmark can time exactly what the window runs.
QString ReceiptStatisticsSql(const StatConditions& conditions, QVariantList* params);
QString SaleStatisticsSql(const StatConditions& conditions, QVariantList* params);

// Receipts oldest first. nullopt when the query failed (the error report has been shown).
Fetched<ReceiptStatistics> QueryReceiptStatistics(const StatConditions& conditions);
// Product and unit rows over the valid receipts' lines, largest amount first. A product whose lines are spelt
// in several letter cases is one product, shown in one spelling (that of its first stored line among the
// admitted ones) in every unit.
Fetched<std::vector<SaleStatRow>> QuerySaleStatistics(const StatConditions& conditions);
// The void receipts the conditions admit, counted apart from the sales.
Fetched<VoidedTotal> QueryVoidedTotal(const StatConditions& conditions);
// The lines of one receipt in the database's order.
Fetched<std::vector<StatDetailLine>> QueryReceiptLines(const QString& receiptNO);

// The grid rows as shown: a running number, the columns of the window's grid, the total row, then the void
// receipts' row when there are any.
std::vector<QStringList> SaleStatGridRows(const std::vector<SaleStatRow>& rows,
                                          const VoidedTotal& voided = {});

inline const QString kTotalRowLabel = QStringLiteral("合计");

// "3", "2.5", "0.25": a summed quantity without trailing zeros.
QString FormatQuantity(qint64 hundredths);
// Amount ÷ quantity to the cent, rounded half away from zero; empty when the quantity is 0.
QString FormatUnitPrice(qint64 amountCents, qint64 quantityHundredths);
