-- The database of 票安通 (SQLite). Counters are INTEGER PRIMARY KEY AUTOINCREMENT so that an ID is never
-- handed out twice and "order by ID" is insertion order. Money columns hold two-decimal numbers, dates the text
-- 'yyyy-MM-dd hh:mm:ss', so that text comparison is time order.

CREATE TABLE tb_ReceiptMain (
    ID            INTEGER PRIMARY KEY AUTOINCREMENT,
    ReceiptNO     TEXT NOT NULL,
    ReceiptDate   TEXT,
    PayType       TEXT,
    Accountant    TEXT,
    Recheck       TEXT,
    Cashier       TEXT,
    TotalMoney    NUMERIC(18, 2) DEFAULT 0,
    TotalMoneyBig TEXT,
    Remark        TEXT,
    StudentNO     TEXT,
    StudentName   TEXT,
    School        TEXT,
    Major         TEXT,
    Teacher       TEXT,
    StudyTime     TEXT,
    Phone         TEXT,
    QQ            TEXT,
    IDCard        TEXT,
    Address       TEXT
);
-- Two receipts sharing a number would share (and lose) each other's lines.
CREATE UNIQUE INDEX ux_ReceiptMain_ReceiptNO ON tb_ReceiptMain (lower(ReceiptNO));
CREATE INDEX ix_ReceiptMain_ReceiptNO ON tb_ReceiptMain (ReceiptNO);
CREATE INDEX ix_ReceiptMain_ReceiptDate ON tb_ReceiptMain (ReceiptDate);
-- A student's account finds the student's receipts in any letter case.
CREATE INDEX ix_ReceiptMain_lower_StudentNO ON tb_ReceiptMain (lower(StudentNO));

CREATE TABLE tb_ReceiptDetail (
    ID        INTEGER PRIMARY KEY AUTOINCREMENT,
    [index]   INTEGER,
    ReceiptNO TEXT NOT NULL,
    Product   TEXT,
    ProUnit   TEXT,
    Price     NUMERIC(18, 2) DEFAULT 0,
    Num       NUMERIC(18, 2) DEFAULT 0,
    SubTotal  NUMERIC(18, 2) DEFAULT 0,
    Remark    TEXT,
    Money1    TEXT,
    Money2    TEXT,
    Money3    TEXT,
    Money4    TEXT,
    Money5    TEXT,
    Money6    TEXT,
    Money7    TEXT,
    Money8    TEXT,
    Money9    TEXT
);
CREATE INDEX ix_ReceiptDetail_ReceiptNO ON tb_ReceiptDetail (ReceiptNO);

-- The receipt list's search reads one short lowered text per receipt (its number, student number, student
-- name, phone and the products of its lines, apart by a unit separator) instead of every receipt and line. The
-- triggers keep it; nothing else writes it.
CREATE TABLE tb_ReceiptSearch (
    ReceiptID INTEGER PRIMARY KEY,
    Words     TEXT NOT NULL
);
CREATE VIEW v_ReceiptSearchWords AS
SELECT m.ID AS ReceiptID,
       lower(m.ReceiptNO || char(31) || coalesce(m.StudentNO, '') || char(31) || coalesce(m.StudentName, '') || char(31) ||
             coalesce(m.Phone, '') || char(31) ||
             coalesce((SELECT group_concat(d.Product, char(31)) FROM tb_ReceiptDetail d WHERE d.ReceiptNO = m.ReceiptNO), '')) AS Words
FROM tb_ReceiptMain m;
CREATE TRIGGER tr_ReceiptMain_Search_Insert AFTER INSERT ON tb_ReceiptMain BEGIN
    INSERT OR REPLACE INTO tb_ReceiptSearch (ReceiptID, Words) SELECT ReceiptID, Words FROM v_ReceiptSearchWords WHERE ReceiptID = new.ID;
END;
CREATE TRIGGER tr_ReceiptMain_Search_Update AFTER UPDATE ON tb_ReceiptMain BEGIN
    DELETE FROM tb_ReceiptSearch WHERE ReceiptID = old.ID;
    INSERT OR REPLACE INTO tb_ReceiptSearch (ReceiptID, Words) SELECT ReceiptID, Words FROM v_ReceiptSearchWords WHERE ReceiptID = new.ID;
END;
CREATE TRIGGER tr_ReceiptMain_Search_Delete AFTER DELETE ON tb_ReceiptMain BEGIN
    DELETE FROM tb_ReceiptSearch WHERE ReceiptID = old.ID;
END;
CREATE TRIGGER tr_ReceiptDetail_Search_Insert AFTER INSERT ON tb_ReceiptDetail BEGIN
    INSERT OR REPLACE INTO tb_ReceiptSearch (ReceiptID, Words) SELECT ReceiptID, Words FROM v_ReceiptSearchWords WHERE ReceiptID IN (SELECT ID FROM tb_ReceiptMain WHERE ReceiptNO = new.ReceiptNO);
END;
CREATE TRIGGER tr_ReceiptDetail_Search_Update AFTER UPDATE ON tb_ReceiptDetail BEGIN
    INSERT OR REPLACE INTO tb_ReceiptSearch (ReceiptID, Words) SELECT ReceiptID, Words FROM v_ReceiptSearchWords WHERE ReceiptID IN (SELECT ID FROM tb_ReceiptMain WHERE ReceiptNO IN (old.ReceiptNO, new.ReceiptNO));
END;
CREATE TRIGGER tr_ReceiptDetail_Search_Delete AFTER DELETE ON tb_ReceiptDetail BEGIN
    INSERT OR REPLACE INTO tb_ReceiptSearch (ReceiptID, Words) SELECT ReceiptID, Words FROM v_ReceiptSearchWords WHERE ReceiptID IN (SELECT ID FROM tb_ReceiptMain WHERE ReceiptNO = old.ReceiptNO);
END;

CREATE TABLE tb_Student (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    StudentNO   TEXT,
    StudentName TEXT,
    School      TEXT,
    Major       TEXT,
    Teacher     TEXT,
    StudyTime   TEXT,
    Phone       TEXT,
    QQ          TEXT,
    IDCard      TEXT,
    Address     TEXT
);
CREATE INDEX ix_Student_lower_StudentNO ON tb_Student (lower(StudentNO));
CREATE INDEX ix_Student_lower_StudentName ON tb_Student (lower(StudentName));

CREATE TABLE tb_Product (
    ID     INTEGER PRIMARY KEY AUTOINCREMENT,
    Code   TEXT,
    Name   TEXT,
    Unit   TEXT,
    Price  NUMERIC(18, 2) DEFAULT 0,
    Remark TEXT
);
CREATE INDEX ix_Product_lower_Name ON tb_Product (lower(Name));

CREATE TABLE tb_User (
    ID       INTEGER PRIMARY KEY AUTOINCREMENT,
    UserName TEXT,
    RealName TEXT,
    PWD      TEXT,
    Power    TEXT,
    Status   TEXT
);
CREATE INDEX ix_User_lower_UserName ON tb_User (lower(UserName));

CREATE TABLE tb_PrintSetting (
    id           INTEGER PRIMARY KEY,
    Logo         TEXT,
    QRCode       TEXT,
    ReceiptTitle TEXT,
    BottomRemark TEXT,
    RightRemark  TEXT
);

CREATE TABLE tb_School      (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT);
CREATE TABLE tb_Major       (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT);
CREATE TABLE tb_Teacher     (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT);
CREATE TABLE tb_StudyTime   (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT);
CREATE TABLE tb_PayType     (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT);
CREATE TABLE tb_Accountant  (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT);
CREATE TABLE tb_Recheck     (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT);
CREATE TABLE tb_Cashier     (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT);
CREATE TABLE tb_Remark      (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT);
CREATE TABLE tb_ProductUnit (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT);

-- Every change of a receipt or a user, every backup and restore: one row, written in the transaction of the
-- change itself, so the trail never names a change that was rolled back.
CREATE TABLE tb_OperationLog (
    ID        INTEGER PRIMARY KEY AUTOINCREMENT,
    LogTime   TEXT NOT NULL,
    UserName  TEXT,
    Action    TEXT NOT NULL,
    ReceiptNO TEXT,
    Detail    TEXT
);
CREATE INDEX ix_OperationLog_LogTime ON tb_OperationLog (LogTime);
CREATE INDEX ix_OperationLog_UserName ON tb_OperationLog (UserName);

-- Every receipt number ever issued on this database, in lower case: a deleted receipt's number stays here, so that
-- no desk issues it again for another receipt (two paper receipts with one number).
CREATE TABLE tb_IssuedNumber (
    ID     INTEGER PRIMARY KEY AUTOINCREMENT,
    Number TEXT NOT NULL UNIQUE
);

-- Settings that belong to the office rather than to one desk. On a server the receipt numbering lives here, so
-- that every desk numbers alike; the embedded file keeps it in Config.ini.
CREATE TABLE tb_Setting (
    ID    INTEGER PRIMARY KEY AUTOINCREMENT,
    Name  TEXT NOT NULL UNIQUE,
    Value TEXT
);

-- A voided receipt keeps its number, date and lines; this row marks it, with who voided it, when and why.
-- Lists, statistics and prints look it up by the receipt's number as stored.
CREATE TABLE tb_ReceiptVoid (
    ID        INTEGER PRIMARY KEY AUTOINCREMENT,
    ReceiptNO TEXT NOT NULL UNIQUE,
    VoidTime  TEXT NOT NULL,
    UserName  TEXT,
    Reason    TEXT NOT NULL
);

-- Delivered rows.
INSERT INTO tb_PrintSetting (id, Logo, QRCode, ReceiptTitle, BottomRemark, RightRemark)
VALUES (1, '', '', '收 款 收 据',
        '温馨提示：请妥善保管本收据，作为缴费凭证；如需退费，请凭本收据到学校办公室办理。',
        '白联：存根   红联：客户   黄联：财务');

-- The first administrator; its password is the empty one (Argon2id hash of the empty text), as the login
-- window tells.
INSERT INTO tb_User (UserName, RealName, PWD, Power, Status)
VALUES ('admin', '系统管理员',
        '$argon2id$v=19$m=65536,t=2,p=1$OTV3kAGkYcDoP1od/cRVOA$MrE4pMLJiu8f8bNYSw/SmuktGDECS0f+G9JQBdIlu08',
        '管理员', '有效');

INSERT INTO tb_PayType (Name) VALUES ('银行转账'), ('支付宝'), ('微信'), ('现金');
INSERT INTO tb_ProductUnit (Name) VALUES ('套'), ('本'), ('期'), ('课时');
INSERT INTO tb_StudyTime (Name) VALUES ('暑假班'), ('寒假班'), ('晚间班'), ('周末班');
INSERT INTO tb_Remark (Name) VALUES ('分期付款'), ('已付清');

-- The version of this schema; see SchemaSteps() for how an older database is brought up to it.
PRAGMA user_version = 6;
