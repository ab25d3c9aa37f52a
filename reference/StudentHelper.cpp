#include "StudentHelper.h"

#include "ADOHelper.h"
#include "ListHelper.h"
#include "XlsxExport.h"

namespace {
QVariantList Particulars(const TStudent& s)
{
    return {s.School,      s.Major, s.Teacher, s.StudyTime, s.StudentNO,
            s.StudentName, s.Phone, s.QQ,      s.IDCard,    s.Address};
}
} // namespace

bool UpdateStudent(const QString& id, const TStudent& student)
{
    const std::optional<qlonglong> key = RowKey(id);
    if (!key)
        return false;
    QVariantList params = Particulars(student);
    params << *key;
    return UpdateSql(QStringLiteral(" update tb_Student set \r\n School      =?\r\n,Major       =?\r\n"
                                    ",Teacher     =?\r\n,StudyTime   =?\r\n,StudentNO   =?\r\n"
                                    ",StudentName =?\r\n,Phone       =?\r\n,QQ          =?\r\n"
                                    ",IDCard      =?\r\n,Address     =?\r\n where id    =?\r\n"),
                     params);
}

bool DeleteStudent(const QString& id)
{
    const std::optional<qlonglong> key = RowKey(id);
    if (!key)
        return false;
    return DeleteSql(QStringLiteral(" delete from tb_Student \r\n where id =?\r\n"), {*key});
}

bool LoadStudents(RowTableModel* grid, QGroupBox* frame)
{
    const std::optional<int> count =
        LoadGridRows(grid, QStringLiteral("LoadStudents"),
                     QStringLiteral(" select * \r\n from tb_Student \r\n order by id desc \r\n"),
                     {QStringLiteral("ID"), QStringLiteral("StudentNO"), QStringLiteral("StudentName"),
                      QStringLiteral("School"), QStringLiteral("Major"), QStringLiteral("Teacher"),
                      QStringLiteral("StudyTime"), QStringLiteral("Phone"), QStringLiteral("QQ"),
                      QStringLiteral("IDCard"), QStringLiteral("Address")});
    if (!count)
        return false;
    SetRecordCountCaption(frame, *count);
    return true;
}

QString StudentExportFileName(const QString& caption, const QDate& day)
{
    return caption + QStringLiteral("(统计时间") + day.toString(QStringLiteral("yyyy年MM月dd日")) +
           QStringLiteral(").xlsx");
}

bool ExportStudentList(const QTableView* list, const QString& path, QString* error)
{
    // Numbers, telephones and identity cards stay texts: a spreadsheet would drop their leading zeros.
    return WriteXlsx(path, SheetFromView(list, QStringLiteral("学生信息")), error);
}
