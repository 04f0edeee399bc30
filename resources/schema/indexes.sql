-- Keys and lookup indexes, the same text for both engines. Run after the
-- tables exist, by --init-db and by the start-up upgrade (IF NOT EXISTS).
CREATE UNIQUE INDEX IF NOT EXISTS users_name_key ON users (lower(username));

CREATE UNIQUE INDEX IF NOT EXISTS client_id_key ON client (id);

CREATE UNIQUE INDEX IF NOT EXISTS grid_id_key ON grid (id);

CREATE UNIQUE INDEX IF NOT EXISTS hire_grid_key ON hire (grid_id);

CREATE INDEX IF NOT EXISTS hire_client_idx ON hire (client_id);

CREATE INDEX IF NOT EXISTS gm_grid_idx ON gm (grid_id);

CREATE INDEX IF NOT EXISTS gm_merchandise_idx ON gm (merchandise_id);

CREATE INDEX IF NOT EXISTS ss_merchandise_idx ON ss (merchandise_id);

CREATE INDEX IF NOT EXISTS ss_client_idx ON ss (client_id);

CREATE UNIQUE INDEX IF NOT EXISTS merchandise_id_key ON merchandise (id);

CREATE UNIQUE INDEX IF NOT EXISTS list_line_key ON list (list_id, order_id);

CREATE INDEX IF NOT EXISTS list_merchandise_idx ON list (merchandise_id);

CREATE INDEX IF NOT EXISTS list_guider_idx ON list (guider_id);

CREATE UNIQUE INDEX IF NOT EXISTS list_history_line_key ON list_history (list_id, order_id);

CREATE INDEX IF NOT EXISTS list_history_client_idx ON list_history (client_id, list_id);

CREATE INDEX IF NOT EXISTS list_history_guider_idx ON list_history (guider_id);

CREATE UNIQUE INDEX IF NOT EXISTS guider_id_key ON guider (id);

CREATE INDEX IF NOT EXISTS tempsaleinfo_merchant_day_idx ON tempsaleinfo ("商家编号", "日期");

CREATE INDEX IF NOT EXISTS write_once_made_idx ON write_once (made);

CREATE INDEX IF NOT EXISTS write_once_result_idx ON write_once (result);

CREATE UNIQUE INDEX IF NOT EXISTS payment_method_key ON payment (list_id, method);

CREATE INDEX IF NOT EXISTS payment_shift_idx ON payment (shift_id);

CREATE UNIQUE INDEX IF NOT EXISTS shift_id_key ON shift (id);

CREATE INDEX IF NOT EXISTS shift_till_idx ON shift (terminal, "operator", closed);

CREATE INDEX IF NOT EXISTS shift_closed_idx ON shift (closed);
