-- Store schema, PostgreSQL server. One statement per paragraph; a statement that
-- creates a table is run by the start-up upgrade when that table is missing.
CREATE TABLE users (username varchar(20) NOT NULL, password varchar(32), "用户类型" varchar(10));

CREATE TABLE client (id integer NOT NULL, "name" varchar(20), idcard varchar(18), tel varchar(30), mobile varchar(20), postalcode varchar(10), address varchar(100), email varchar(50), memotxt text);

CREATE TABLE grid (id integer NOT NULL, "where" integer, price double precision, state varchar(10), standard varchar(50));

CREATE TABLE hire (grid_id integer NOT NULL, client_id integer, rent double precision, payed varchar(2), do_date date, in_date date, out_date date);

CREATE TABLE gm (grid_id integer, merchandise_id integer);

CREATE TABLE ss (client_id integer, merchandise_id integer);

CREATE TABLE merchandise (id integer NOT NULL, "name" varchar(30), "type" varchar(20), "unit" varchar(10), price numeric(19,4), storage double precision, sale double precision, "sum" double precision, alarm double precision, indate date, allsum double precision, allsale double precision, memotxt text, discount double precision);

CREATE TABLE list (list_id bigint NOT NULL, order_id integer NOT NULL, merchandise_id integer, amount double precision, discount double precision, "date" timestamp, "operator" varchar(20), guider_id varchar(10), price double precision);

-- The sale lines of goods that left with an ended lease (or were left behind
-- by a move), with the merchant and names of that time.
CREATE TABLE list_history (list_id bigint NOT NULL, order_id integer NOT NULL, merchandise_id integer, amount double precision, discount double precision, "date" timestamp, "operator" varchar(20), guider_id varchar(10), price double precision, client_id integer, client_name varchar(20), goods_name varchar(30));

CREATE TABLE log ("用户名" varchar(20), "登录时间" timestamp, "退出时间" timestamp, "地址" varchar(46));

CREATE TABLE tempsale (order_id integer, id integer, "name" varchar(30), "unit" varchar(10), price numeric(19,4), amount double precision, discount double precision, xj numeric(19,4));

CREATE TABLE buhuo (client_id integer NOT NULL, client_name varchar(20), grid_id integer NOT NULL, merchandise_id integer NOT NULL, merchandise_name varchar(30), amount double precision NOT NULL, do_date date NOT NULL, "operator" varchar(20));

CREATE TABLE guider (id varchar(10) NOT NULL, "name" varchar(20) NOT NULL, tel varchar(15), mobile varchar(15), email varchar(50), memotxt text);

CREATE TABLE tempsaleinfo ("销售单编号" bigint, "日期" integer, "操作员" varchar(20), "销售日期" timestamp, "数量" numeric(19,4), "折扣" numeric(19,4), "商品编号" integer, "铺位编号" integer, "商品名称" varchar(30), "单价" numeric(19,4), "商家编号" integer, "商家姓名" varchar(20));

CREATE TABLE printnum (num integer);

-- Identities of writes that must never be stored twice (a payment, a restock,
-- a renewal): recorded in the write's own transaction, looked up before a
-- write whose COMMIT reply was lost is tried again.
CREATE TABLE write_once (identity varchar(40) PRIMARY KEY, result bigint, made timestamp NOT NULL);

-- The payments of each ticket, one row per method, in whole cents: what the
-- method took (a refund is negative) and the change given back, which only
-- cash gives. Stored in the ticket's transaction with the shift it belongs to.
CREATE TABLE payment (list_id bigint NOT NULL, method varchar(20) NOT NULL, amount_cents bigint NOT NULL, change_cents bigint NOT NULL, shift_id bigint NOT NULL);

-- An operator's shift at a terminal (收银台), from its first payment or its
-- opening float to its closing (交班). A shift being closed is cut: the
-- payments that come meanwhile open the next one; closers counts the closing
-- windows open on it, and only the last one to leave lets it take payments
-- again. The closing keeps its figures in cents, the cash counted and the
-- difference.
CREATE TABLE shift (id bigint NOT NULL, terminal varchar(40) NOT NULL, "operator" varchar(20) NOT NULL, opened timestamp NOT NULL, float_cents bigint NOT NULL, cut timestamp, closed timestamp, tickets bigint, sold_cents bigint, returned_cents bigint, expected_cents bigint, counted_cents bigint, difference_cents bigint, closers integer);

-- A manager's correction of a closed shift's opening float: the closing's
-- expected cash and difference moved with it; who, when, and the float
-- before and after are kept here.
CREATE TABLE float_correction (shift_id bigint NOT NULL, corrected timestamp NOT NULL, "operator" varchar(20) NOT NULL, before_cents bigint NOT NULL, after_cents bigint NOT NULL);

-- A merchant's password for the web pages where he looks up his own sales:
-- only its Argon2id hash, with the moment it was set.
CREATE TABLE web_password (client_id integer PRIMARY KEY, hash varchar(128) NOT NULL, made timestamp NOT NULL);
