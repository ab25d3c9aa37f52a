#pragma once

#include "TestSupport.h"

// Six receipts around May 2024 and their lines, shared by the statistics tests.
//
//  number   date                 pay type  accountant  reviewer  cashier  total
//  SJ-0005  2024-04-30 23:59:59  现金      张会计      李复核    王出纳     9.99
//  SJ-0001  2024-05-01 00:00:00  现金      张会计      李复核    王出纳   100.10
//  AB%_1    2024-05-10 08:00:00  (null)    O'Neil      赵复核    王出纳     1.00
//  SJ-0002  2024-05-15 12:30:00  微信      张会计      赵复核    王出纳   200.20
//  SJ-0003  2024-05-31 23:59:59  现金      钱会计      李复核    孙出纳     0.30
//  SJ-0004  2024-06-01 00:00:00  现金      张会计      李复核    王出纳    50.00
inline void InsertStatFixture()
{
    DbConnection connection;
    // One commit for the whole fixture: a commit per row waits for the disk every time.
    DbTransaction transaction(connection);
    const char* receipt =
        "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, PayType, Accountant, Recheck, Cashier, "
        "TotalMoney, Remark) values (?, ?, ?, ?, ?, ?, ?, ?)";
    ExecFixtureSql(connection, receipt,
                   {"SJ-0005", "2024-04-30 23:59:59", "现金", "张会计", "李复核", "王出纳", 9.99, ""});
    ExecFixtureSql(connection, receipt,
                   {"SJ-0001", "2024-05-01 00:00:00", "现金", "张会计", "李复核", "王出纳", 100.10, "首付"});
    ExecFixtureSql(connection, receipt,
                   {"AB%_1", "2024-05-10 08:00:00", QVariant(), "O'Neil", "赵复核", "王出纳", 1.00, ""});
    ExecFixtureSql(connection, receipt,
                   {"SJ-0002", "2024-05-15 12:30:00", "微信", "张会计", "赵复核", "王出纳", 200.20, ""});
    ExecFixtureSql(connection, receipt,
                   {"SJ-0003", "2024-05-31 23:59:59", "现金", "钱会计", "李复核", "孙出纳", 0.30, ""});
    ExecFixtureSql(connection, receipt,
                   {"SJ-0004", "2024-06-01 00:00:00", "现金", "张会计", "李复核", "王出纳", 50.00, ""});

    const char* line =
        "insert into tb_ReceiptDetail ([index], ReceiptNO, Product, ProUnit, Price, Num, SubTotal, Remark) "
        "values (?, ?, ?, ?, ?, ?, ?, ?)";
    ExecFixtureSql(connection, line, {1, "SJ-0005", "教材", "本", 9.99, 1, 9.99, ""});
    ExecFixtureSql(connection, line, {1, "SJ-0001", "钢琴课", "课时", 50.05, 2, 100.10, "上午"});
    ExecFixtureSql(connection, line, {1, "AB%_1", "铅笔", "支", 0.10, 10, 1.00, ""});
    ExecFixtureSql(connection, line, {1, "SJ-0002", "钢琴课", "课时", 100.05, 1, 100.05, ""});
    ExecFixtureSql(connection, line, {2, "SJ-0002", "教材", "本", 33.38, 3, 100.15, ""});
    ExecFixtureSql(connection, line, {1, "SJ-0003", "教材", "套", 0.30, 1, 0.30, ""});
    ExecFixtureSql(connection, line, {1, "SJ-0004", "钢琴课", "期", 50.00, 1, 50.00, ""});
    ExecFixtureSql(connection, line, {2, "SJ-0004", "赠品", "个", 0, 0, 0, ""});
    if (!transaction.commit())
        qFatal("fixture not stored: %s", qPrintable(transaction.errorText()));
}
