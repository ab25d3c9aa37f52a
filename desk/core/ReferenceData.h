#pragma once

#include "ADOHelper.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The students (table tb_Student): the particulars a receipt carries about its payer. School, major, teacher
// and study time are kept as texts, so a later change to those lists leaves stored students as they are.
struct TStudent
{
    QString School;
    QString Major;
    QString Teacher;
    QString StudyTime;
    QString StudentNO;
    QString StudentName;
    QString Phone;
    QString QQ;
    QString IDCard;
    QString Address;
};

enum class StudentField { Number, Name };

// The first stored student (by ID) whose number or name equals `text` in any letter case; nothing when none
// does.
Fetched<std::optional<TStudent>> FindStudent(StudentField field, const QString& text);

// A product as the receipt editor's picker offers it.
struct ProductChoice
{
    QString code;
    QString name;
    QString unit;
    qint64 priceCents = 0;
    QString remark;
};

// The products whose code or name contains `searchText` as typed (all of them when it is empty), newest
// first.
Fetched<std::vector<ProductChoice>> FindProducts(const QString& searchText);

// The names of a name list (units, remarks …) in stored order; `table` is one of the program's own tables.
Fetched<QStringList> NameListNames(const QString& table);
