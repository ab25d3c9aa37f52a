#pragma once

#include <QString>
#include <QStringView>

struct sqlite3;

// The order a click on a list heading gives to texts: Chinese collation (pinyin), digit runs compared as
// numbers ("S9" before "S10"). The same order whether the rows are sorted in memory or by the database.

// <0, 0, >0 as `a` sorts before, with or after `b`.
int CompareListTexts(QStringView a, QStringView b);

// The collation's name in SQL: `order by StudentName collate <name>`.
inline const QString kListCollation = QStringLiteral("listorder");

// Makes the collation known to an embedded connection (every connection sorts, so every connection gets it).
void RegisterListCollation(sqlite3* handle);
