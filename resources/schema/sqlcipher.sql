-- Store schema, embedded engine. One statement per paragraph; a statement that
-- creates a table is run by the start-up upgrade when that table is missing.
CREATE TABLE users (username TEXT NOT NULL, password TEXT, "用户类型" TEXT);

CREATE TABLE client (id INTEGER NOT NULL, "name" TEXT, IDcard TEXT, tel TEXT, mobile TEXT, postalcode TEXT, address TEXT, email TEXT, memotxt TEXT);

CREATE TABLE grid (id INTEGER NOT NULL, "where" INTEGER, price REAL, state TEXT, standard TEXT);

CREATE TABLE hire (grid_id INTEGER NOT NULL, client_id INTEGER, rent REAL, payed TEXT, do_date DATE, in_date DATE, out_date DATE);

CREATE TABLE gm (grid_id INTEGER, merchandise_id INTEGER);

CREATE TABLE ss (client_id INTEGER, merchandise_id INTEGER);

CREATE TABLE merchandise (id INTEGER NOT NULL, "name" TEXT, "type" TEXT, "unit" TEXT, price REAL, storage REAL, sale REAL, "sum" REAL, alarm REAL, indate DATE, allsum REAL, allsale REAL, memotxt TEXT, discount REAL);

CREATE TABLE list (list_id INTEGER NOT NULL, order_id INTEGER NOT NULL, merchandise_id INTEGER, amount REAL, discount REAL, "date" TIMESTAMP, "operator" TEXT, guider_id TEXT, price REAL);

-- The sale lines of goods that left with an ended lease (or were left behind
-- by a move), kept as the day's figures, statements and assistants' sums saw
-- them: with the merchant, his name and the goods' name of that time, since
-- the goods' numbers are free for the grid's next lease.
CREATE TABLE list_history (list_id INTEGER NOT NULL, order_id INTEGER NOT NULL, merchandise_id INTEGER, amount REAL, discount REAL, "date" TIMESTAMP, "operator" TEXT, guider_id TEXT, price REAL, client_id INTEGER, client_name TEXT, goods_name TEXT);

CREATE TABLE log ("用户名" TEXT, "登录时间" TIMESTAMP, "退出时间" TIMESTAMP, "地址" TEXT);

CREATE TABLE tempsale (order_id INTEGER, id INTEGER, "name" TEXT, "unit" TEXT, price REAL, amount REAL, discount REAL, xj REAL);

CREATE TABLE buhuo (client_id INTEGER NOT NULL, client_name TEXT, grid_id INTEGER NOT NULL, merchandise_id INTEGER NOT NULL, merchandise_name TEXT, amount REAL NOT NULL, do_date DATE NOT NULL, "operator" TEXT);

CREATE TABLE guider (id TEXT NOT NULL, "name" TEXT NOT NULL, tel TEXT, mobile TEXT, email TEXT, memotxt TEXT);

CREATE TABLE tempsaleinfo ("销售单编号" INTEGER, "日期" INTEGER, "操作员" TEXT, "销售日期" TIMESTAMP, "数量" REAL, "折扣" REAL, "商品编号" INTEGER, "铺位编号" INTEGER, "商品名称" TEXT, "单价" REAL, "商家编号" INTEGER, "商家姓名" TEXT);

CREATE TABLE printnum (num INTEGER);

-- Identities of writes that must never be stored twice (a payment, a restock,
-- a renewal): recorded in the write's own transaction, looked up before a
-- write whose COMMIT reply was lost is tried again.
CREATE TABLE write_once (identity TEXT PRIMARY KEY, result INTEGER, made TIMESTAMP NOT NULL);

-- The payments of each ticket, one row per method, in whole cents: what the
-- method took (a refund is negative) and the change given back, which only
-- cash gives. Stored in the ticket's transaction with the shift it belongs to.
CREATE TABLE payment (list_id INTEGER NOT NULL, method TEXT NOT NULL, amount_cents INTEGER NOT NULL, change_cents INTEGER NOT NULL, shift_id INTEGER NOT NULL);

-- An operator's shift at a terminal (收银台), from its first payment or its
-- opening float to its closing (交班). A shift being closed is cut: the
-- payments that come meanwhile open the next one; closers counts the closing
-- windows open on it, and only the last one to leave lets it take payments
-- again. The closing keeps its figures in cents, the cash counted and the
-- difference.
CREATE TABLE shift (id INTEGER NOT NULL, terminal TEXT NOT NULL, "operator" TEXT NOT NULL, opened TIMESTAMP NOT NULL, float_cents INTEGER NOT NULL, cut TIMESTAMP, closed TIMESTAMP, tickets INTEGER, sold_cents INTEGER, returned_cents INTEGER, expected_cents INTEGER, counted_cents INTEGER, difference_cents INTEGER, closers INTEGER);

-- A manager's correction of a closed shift's opening float: the closing's
-- expected cash and difference moved with it; who, when, and the float
-- before and after are kept here.
CREATE TABLE float_correction (shift_id INTEGER NOT NULL, corrected TIMESTAMP NOT NULL, "operator" TEXT NOT NULL, before_cents INTEGER NOT NULL, after_cents INTEGER NOT NULL);

-- A merchant's password for the web pages where he looks up his own sales:
-- only its Argon2id hash, with the moment it was set.
CREATE TABLE web_password (client_id INTEGER PRIMARY KEY, hash TEXT NOT NULL, made TIMESTAMP NOT NULL);
