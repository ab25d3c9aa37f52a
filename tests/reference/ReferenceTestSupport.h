#pragma once

#include "ADOHelper.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

// Small steps shared by the reference-window tests: find a control by its name, click a list row as a person
// would, read a column back from the database.

template <typename T> T* Control(QWidget* window, const char* name)
{
    T* control = window->findChild<T*>(QString::fromLatin1(name));
    if (!control)
        qFatal("no control %s", name);
    return control;
}

inline void Click(QWidget* window, const char* button)
{
    QTest::mouseClick(Control<QAbstractButton>(window, button), Qt::LeftButton);
}

inline void Type(QWidget* window, const char* edit, const QString& text)
{
    Control<QLineEdit>(window, edit)->setText(text);
}

inline void ClickRow(QWidget* window, int row, int column = 2)
{
    auto* view = Control<QTableView>(window, "sgList");
    const QRect cell = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

inline QStringList Column(const QString& sql, const QVariantList& params = {})
{
    return GetStringList(sql, params).value_or(QStringList{QStringLiteral("<query failed>")});
}
