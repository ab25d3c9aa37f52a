#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

// A layout file held as the tree it was read from: every element with its attributes in their order and
// every child, understood or not, so that a save writes back what the engine does not use.
namespace report {

struct LayoutAttribute
{
    QString name;
    QString value;
    bool operator==(const LayoutAttribute&) const = default;
};

struct LayoutNode
{
    QString tag;
    QList<LayoutAttribute> attributes;
    std::vector<LayoutNode> children;
    QString text; // character data inside the element, rare but kept

    bool operator==(const LayoutNode&) const = default;

    // Attribute names are matched without regard to letter case: hand-edited files vary.
    bool has(QStringView name) const;
    QString attr(QStringView name, const QString& fallback = QString()) const;
    void setAttr(const QString& name, const QString& value);
    void removeAttr(QStringView name);
};

struct LayoutDocument
{
    LayoutNode root;
    bool operator==(const LayoutDocument&) const = default;
};

// Reading is lenient (see LayoutReader.cpp); a refusal carries a message for the user. A file that inherits
// (root `inherited`) is read merged with its parents; bytes alone are refused, having no folder to look in.
std::optional<LayoutDocument> ReadLayout(const QByteArray& bytes, QString* error);
std::optional<LayoutDocument> ReadLayoutFile(const QString& path, QString* error);
// The file as it stands, an inherited one unmerged.
std::optional<LayoutDocument> ReadLayoutAsSaved(const QByteArray& bytes, QString* error);
std::optional<LayoutDocument> ReadLayoutFileAsSaved(const QString& path, QString* error);

QByteArray WriteLayout(const LayoutDocument& document);
bool WriteLayoutFile(const QString& path, const LayoutDocument& document, QString* error);

// A fresh layout for the designer: A4 portrait, margins 10 mm, font Arial.
LayoutDocument NewLayoutDocument();

// A receipt layout to start from: a page of the chosen size with a header (the school's title, the number,
// the date and the student), a band of the receipt's lines and a footer with the totals.
enum class ReceiptPaper { A4, HalfSheet, ThirdSheet };
LayoutDocument NewReceiptLayout(ReceiptPaper paper);

// Numbers are always written with a point and without needless digits.
QString FormatLayoutNumber(double value);

} // namespace report
