#pragma once

#include "ufrmBaseForm.h"

// What sets one name-list window apart from the others.
struct NameListMembers
{
    QString caption; // the window's caption and the heading of the name column
    QString table;
    bool refreshesMainList;          // the main window's drop-down of this table follows every change
    bool disablesButtonsAfterChange; // "修改" and "删除" after a successful update or delete
    bool acceptsEmptyName;
};

// One name list in its window: add, change, delete, and the list newest first.
class TfrmNameList : public TfrmBaseForm
{
    Q_OBJECT

public:
    const NameListMembers& members() const { return m_members; }

    void btnAddClick();
    void btnUpdateClick();
    void btnDeleteClick();
    void btnCleanClick();
    void sgListClick(const QModelIndex& index);

protected:
    TfrmNameList(const NameListMembers& members, QWidget* parent);
    void showEvent(QShowEvent* event) override;

private:
    bool CheckInput();
    void ClearInput();
    void ReloadAfterChange();

    const NameListMembers m_members;
    QString m_id;
    QString m_name;
};

// The ten windows, one class each, as the rest of the program names them; their differences are in the
// members table (ufrmNameList.cpp).

class TfrmSchool : public TfrmNameList
{
    Q_OBJECT

public:
    explicit TfrmSchool(QWidget* parent = nullptr);
};

class TfrmMajor : public TfrmNameList
{
    Q_OBJECT

public:
    explicit TfrmMajor(QWidget* parent = nullptr);
};

class TfrmTeacher : public TfrmNameList
{
    Q_OBJECT

public:
    explicit TfrmTeacher(QWidget* parent = nullptr);
};

class TfrmProductUnit : public TfrmNameList
{
    Q_OBJECT

public:
    explicit TfrmProductUnit(QWidget* parent = nullptr);
};

class TfrmStudyTime : public TfrmNameList
{
    Q_OBJECT

public:
    explicit TfrmStudyTime(QWidget* parent = nullptr);
};

class TfrmPayType : public TfrmNameList
{
    Q_OBJECT

public:
    explicit TfrmPayType(QWidget* parent = nullptr);
};

class TfrmAccountant : public TfrmNameList
{
    Q_OBJECT

public:
    explicit TfrmAccountant(QWidget* parent = nullptr);
};

class TfrmReCheck : public TfrmNameList
{
    Q_OBJECT

public:
    explicit TfrmReCheck(QWidget* parent = nullptr);
};

class TfrmCashier : public TfrmNameList
{
    Q_OBJECT

public:
    explicit TfrmCashier(QWidget* parent = nullptr);
};

class TfrmRemark : public TfrmNameList
{
    Q_OBJECT

public:
    explicit TfrmRemark(QWidget* parent = nullptr);
};
