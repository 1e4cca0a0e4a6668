// The seventeen version steps of app.db. Each batch may run a second time
// after a start that stopped between the batch and its version write, so
// every CREATE says IF NOT EXISTS and every seed row is INSERT OR IGNORE;
// the ALTER of step 2 is the exception and is guarded by run_migrations.
// A released step never changes: later changes go into a new step.
#include <iterator>

#include "database/schema.h"

namespace velstrand::database {

namespace {

// A new SQLite file reports user_version 0, so its migration starts with this batch. Each seed row
// is matched by its primary key: if 'theme' already holds another value, OR IGNORE skips the
// insert and keeps that value. Settings are stored as text, so 'false' is a five-letter string,
// not a SQL boolean. The datetime defaults are local time with no offset and apply only on insert;
// there is no trigger, so an UPDATE must set updated_at itself.
constexpr const char* kStep1 = R"sql(
CREATE TABLE IF NOT EXISTS app_config (
    key        TEXT PRIMARY KEY,
    value      TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime'))
);
INSERT OR IGNORE INTO app_config (key, value) VALUES ('theme', 'light');
INSERT OR IGNORE INTO app_config (key, value) VALUES ('language', 'zh-CN');
INSERT OR IGNORE INTO app_config (key, value) VALUES ('sidebar_collapsed', 'false');
)sql";

// SQLite has no IF NOT EXISTS for ADD COLUMN, and a second run would fail with a duplicate column
// error. The guard in the runner looks for exactly this table and column name, so the two must
// stay in step. Existing rows, the three seeds included, read NULL here. A row with deleted_at set
// still occupies its primary key, so bringing a key back means updating that row; a plain INSERT
// would conflict.
constexpr const char* kStep2 = R"sql(
ALTER TABLE app_config ADD COLUMN deleted_at TEXT DEFAULT NULL;
)sql";

// A store row needs an existing seller_account and marketplace when foreign keys are enforced,
// while a NULL group_id is not checked. None of the three references has an ON DELETE action, so a
// parent still in use cannot be deleted; setting deleted_at on it is an ordinary update and leaves
// its stores alone. SQLite does not index referencing columns by itself, hence the three indexes.
// The marketplace rows must be seeded after their table exists. Britain is stored as 'UK', not
// 'GB', so lookups by country_code have to use that spelling.
constexpr const char* kStep3 = R"sql(
CREATE TABLE IF NOT EXISTS seller_account (
    id                 TEXT PRIMARY KEY,
    name               TEXT NOT NULL,
    region             TEXT NOT NULL,
    selling_partner_id TEXT,
    lwa_app_id         TEXT,
    refresh_token_ref  TEXT,
    status             TEXT NOT NULL DEFAULT 'active',
    created_at         TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    updated_at         TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    deleted_at         TEXT DEFAULT NULL
);

CREATE TABLE IF NOT EXISTS marketplace (
    marketplace_id TEXT PRIMARY KEY,
    country_code   TEXT NOT NULL,
    name           TEXT NOT NULL,
    region         TEXT NOT NULL,
    currency       TEXT NOT NULL,
    domain         TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS store_group (
    id         TEXT PRIMARY KEY,
    name       TEXT NOT NULL,
    color      TEXT,
    sort_order INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    deleted_at TEXT DEFAULT NULL
);

CREATE TABLE IF NOT EXISTS store (
    id             TEXT PRIMARY KEY,
    seller_id      TEXT NOT NULL,
    marketplace_id TEXT NOT NULL,
    group_id       TEXT,
    display_name   TEXT NOT NULL,
    currency       TEXT NOT NULL,
    status         TEXT NOT NULL DEFAULT 'active',
    sort_order     INTEGER NOT NULL DEFAULT 0,
    created_at     TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    updated_at     TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    deleted_at     TEXT DEFAULT NULL,
    FOREIGN KEY (seller_id) REFERENCES seller_account(id),
    FOREIGN KEY (marketplace_id) REFERENCES marketplace(marketplace_id),
    FOREIGN KEY (group_id) REFERENCES store_group(id)
);
CREATE INDEX IF NOT EXISTS idx_store_seller ON store(seller_id);
CREATE INDEX IF NOT EXISTS idx_store_group ON store(group_id);
CREATE INDEX IF NOT EXISTS idx_store_marketplace ON store(marketplace_id);

INSERT OR IGNORE INTO marketplace
    (marketplace_id, country_code, name, region, currency, domain)
VALUES
    ('ATVPDKIKX0DER',  'US', '美国',     'NA', 'USD', 'amazon.com'),
    ('A2EUQ1WTGCTBG2', 'CA', '加拿大',   'NA', 'CAD', 'amazon.ca'),
    ('A1AM78C64UM0Y8', 'MX', '墨西哥',   'NA', 'MXN', 'amazon.com.mx'),
    ('A1F83G8C2ARO7P', 'UK', '英国',     'EU', 'GBP', 'amazon.co.uk'),
    ('A1PA6795UKMFR9', 'DE', '德国',     'EU', 'EUR', 'amazon.de'),
    ('A13V1IB3VIYZZH', 'FR', '法国',     'EU', 'EUR', 'amazon.fr'),
    ('APJ6JRA9NG5V4',  'IT', '意大利',   'EU', 'EUR', 'amazon.it'),
    ('A1RKKUPIHCS9HS', 'ES', '西班牙',   'EU', 'EUR', 'amazon.es'),
    ('A1VC38T7YXB528', 'JP', '日本',     'FE', 'JPY', 'amazon.co.jp');
)sql";

// The formula seed gives no id, so UNIQUE on version is what makes OR IGNORE work: without it a
// second run would get a fresh id and add version 1 again. Its definition is JSON kept as plain
// text, with eight deductions and one add-back, and SQLite does not check its form here. Nothing
// limits is_active to one row, so code that activates another version must clear the old flag in
// the same transaction. AUTOINCREMENT keeps audit_log ids from being reused after rows are
// deleted.
constexpr const char* kStep4 = R"sql(
CREATE TABLE IF NOT EXISTS sync_job (
    id           TEXT PRIMARY KEY,
    store_id     TEXT,
    job_type     TEXT NOT NULL,
    status       TEXT NOT NULL DEFAULT 'pending',
    cursor       TEXT,
    window_start TEXT,
    window_end   TEXT,
    attempts     INTEGER NOT NULL DEFAULT 0,
    last_error   TEXT,
    last_run_at  TEXT,
    next_run_at  TEXT,
    created_at   TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    updated_at   TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_sync_job_store_type ON sync_job(store_id, job_type);
CREATE INDEX IF NOT EXISTS idx_sync_job_status ON sync_job(status);
CREATE INDEX IF NOT EXISTS idx_sync_job_next_run ON sync_job(next_run_at);

CREATE TABLE IF NOT EXISTS audit_log (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    store_id        TEXT,
    source          TEXT NOT NULL,
    actor           TEXT,
    action          TEXT NOT NULL,
    target          TEXT,
    params_redacted TEXT,
    verdict         TEXT,
    approver        TEXT,
    created_at      TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_audit_source ON audit_log(source);
CREATE INDEX IF NOT EXISTS idx_audit_action ON audit_log(action);
CREATE INDEX IF NOT EXISTS idx_audit_created ON audit_log(created_at);

CREATE TABLE IF NOT EXISTS formula_version (
    id             INTEGER PRIMARY KEY AUTOINCREMENT,
    version        INTEGER NOT NULL UNIQUE,
    name           TEXT NOT NULL,
    definition     TEXT NOT NULL,
    effective_from TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    is_active      INTEGER NOT NULL DEFAULT 0,
    created_at     TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);

INSERT OR IGNORE INTO formula_version (version, name, definition, is_active)
VALUES (1, '默认口径 v1',
        '{"deduct":["product_cost","head_freight","handling_fee","referral_fee","fba_fee","ppc_spend","refund","vat"],"add_back":["fba_reimbursement"]}',
        1);
)sql";

// Including effective_from in the product_cost key lets one SKU keep a history: two different
// start values give two rows, while repeating a value conflicts. The natural_key of settlement is
// unique across the whole table, not per store, so equal keys from two stores collide unless the
// key itself tells them apart; settlement_id may repeat. An fx_rate row has a direction, so USD to
// EUR and EUR to USD are separate rows for the same rate_date.
constexpr const char* kStep5 = R"sql(
CREATE TABLE IF NOT EXISTS product_cost (
    id             TEXT PRIMARY KEY,
    store_id       TEXT NOT NULL,
    sku            TEXT NOT NULL,
    purchase_cost  REAL NOT NULL DEFAULT 0,
    head_freight   REAL NOT NULL DEFAULT 0,
    handling_fee   REAL NOT NULL DEFAULT 0,
    supplier       TEXT,
    currency       TEXT NOT NULL,
    effective_from TEXT NOT NULL,
    source         TEXT NOT NULL DEFAULT 'manual_csv',
    created_at     TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    updated_at     TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    UNIQUE (store_id, sku, effective_from)
);
CREATE INDEX IF NOT EXISTS idx_product_cost_store_sku ON product_cost(store_id, sku);

CREATE TABLE IF NOT EXISTS settlement (
    id                 TEXT PRIMARY KEY,
    store_id           TEXT NOT NULL,
    settlement_id      TEXT,
    natural_key        TEXT NOT NULL UNIQUE,
    posted_date        TEXT,
    transaction_type   TEXT,
    amount_type        TEXT,
    amount_description TEXT,
    amount             REAL NOT NULL DEFAULT 0,
    currency           TEXT NOT NULL,
    order_id           TEXT,
    sku                TEXT,
    quantity           INTEGER,
    created_at         TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_settlement_store ON settlement(store_id);
CREATE INDEX IF NOT EXISTS idx_settlement_order ON settlement(order_id);
CREATE INDEX IF NOT EXISTS idx_settlement_sku ON settlement(store_id, sku);

CREATE TABLE IF NOT EXISTS fx_rate (
    id             TEXT PRIMARY KEY,
    base_currency  TEXT NOT NULL,
    quote_currency TEXT NOT NULL,
    rate           REAL NOT NULL,
    rate_date      TEXT NOT NULL,
    source         TEXT NOT NULL DEFAULT 'manual',
    locked         INTEGER NOT NULL DEFAULT 0,
    created_at     TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    UNIQUE (base_currency, quote_currency, rate_date)
);
)sql";

// A revoked row stays in the table and keeps its token_hash, so the same hash cannot be inserted
// again while that row exists. The revoked flag does nothing in SQL; a lookup by hash also has to
// test it. A NULL in store_scope, ip_whitelist or last_used_at is a legal state that readers must
// handle, for example with opt_text, because Row::text raises ColumnError on NULL.
constexpr const char* kStep6 = R"sql(
CREATE TABLE IF NOT EXISTS mcp_token (
    id           TEXT PRIMARY KEY,
    name         TEXT NOT NULL,
    token_hash   TEXT NOT NULL UNIQUE,
    capabilities TEXT NOT NULL,
    store_scope  TEXT,
    ip_whitelist TEXT,
    revoked      INTEGER NOT NULL DEFAULT 0,
    created_at   TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    last_used_at TEXT
);
CREATE INDEX IF NOT EXISTS idx_mcp_token_hash ON mcp_token(token_hash);
)sql";

// One row per store and SKU. The asin is deliberately outside the unique key, so several SKUs of a
// store can share one, and a lookup by asin may return more than one row. Most figures are
// nullable so that an unknown value differs from zero: AVG over prices 10 and NULL gives 10, while
// 10 and 0 would give 5. Mappers should read these columns with the opt_ methods of Row.
constexpr const char* kStep7 = R"sql(
CREATE TABLE IF NOT EXISTS product (
    id             TEXT PRIMARY KEY,
    store_id       TEXT NOT NULL,
    asin           TEXT NOT NULL,
    sku            TEXT NOT NULL,
    title          TEXT,
    price          REAL,
    currency       TEXT,
    inventory      INTEGER,
    units_sold     INTEGER,
    bsr            INTEGER,
    rating         REAL,
    return_rate    REAL,
    acos           REAL,
    unit_profit    REAL,
    buy_box        INTEGER NOT NULL DEFAULT 0,
    listing_health TEXT NOT NULL DEFAULT 'good',
    updated_at     TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    UNIQUE (store_id, sku)
);
CREATE INDEX IF NOT EXISTS idx_product_store ON product(store_id);
CREATE INDEX IF NOT EXISTS idx_product_asin ON product(store_id, asin);
)sql";

// SQLite treats NULLs as distinct in a UNIQUE constraint, so the five-column key of ad_search_term
// stops repeats only when campaign, ad_group and report_date are all filled in. The acos column is
// stored, not computed, so a writer that changes spend or sales has to write it too. In
// ad_change_plan a new row is a 'draft' unless the insert says otherwise, and no CHECK restricts
// status to a fixed set, so a misspelt value is accepted.
constexpr const char* kStep8 = R"sql(
CREATE TABLE IF NOT EXISTS ad_search_term (
    id          TEXT PRIMARY KEY,
    store_id    TEXT NOT NULL,
    campaign    TEXT,
    ad_group    TEXT,
    search_term TEXT NOT NULL,
    impressions INTEGER NOT NULL DEFAULT 0,
    clicks      INTEGER NOT NULL DEFAULT 0,
    spend       REAL NOT NULL DEFAULT 0,
    sales       REAL NOT NULL DEFAULT 0,
    orders      INTEGER NOT NULL DEFAULT 0,
    acos        REAL,
    report_date TEXT,
    UNIQUE (store_id, campaign, ad_group, search_term, report_date)
);
CREATE INDEX IF NOT EXISTS idx_ast_store ON ad_search_term(store_id);

CREATE TABLE IF NOT EXISTS ad_change_plan (
    id               TEXT PRIMARY KEY,
    store_id         TEXT NOT NULL,
    plan_type        TEXT NOT NULL,
    target           TEXT NOT NULL,
    current_value    TEXT,
    proposed_value   TEXT,
    reason           TEXT,
    simulated_impact TEXT,
    status           TEXT NOT NULL DEFAULT 'draft',
    approver         TEXT,
    created_at       TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    applied_at       TEXT
);
CREATE INDEX IF NOT EXISTS idx_acp_store_status ON ad_change_plan(store_id, status);
CREATE INDEX IF NOT EXISTS idx_acp_created ON ad_change_plan(created_at);
)sql";

// Since detected_at is part of the monitor_alert key, the same alert found later becomes a new
// row. The default has one-second resolution, so two inserts for the same store, type and non-null
// asin within one second conflict. An alert cannot be deleted while an alert_case refers to it, so
// cases go first. The case carries its own store_id, which SQLite does not compare with that of
// the alert, so the writer must copy the right one.
constexpr const char* kStep9 = R"sql(
CREATE TABLE IF NOT EXISTS monitor_alert (
    id          TEXT PRIMARY KEY,
    store_id    TEXT NOT NULL,
    alert_type  TEXT NOT NULL,
    severity    TEXT NOT NULL DEFAULT 'warning',
    asin        TEXT,
    title       TEXT NOT NULL,
    detail      TEXT,
    status      TEXT NOT NULL DEFAULT 'open',
    detected_at TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    UNIQUE (store_id, alert_type, asin, detected_at)
);
CREATE INDEX IF NOT EXISTS idx_alert_store_status ON monitor_alert(store_id, status);
CREATE INDEX IF NOT EXISTS idx_alert_detected ON monitor_alert(detected_at);

CREATE TABLE IF NOT EXISTS alert_case (
    id           TEXT PRIMARY KEY,
    alert_id     TEXT NOT NULL,
    store_id     TEXT NOT NULL,
    stage        TEXT NOT NULL DEFAULT 'open',
    assignee     TEXT,
    due_date     TEXT,
    evidence     TEXT,
    appeal_draft TEXT,
    resolution   TEXT,
    created_at   TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    updated_at   TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    FOREIGN KEY (alert_id) REFERENCES monitor_alert(id)
);
CREATE INDEX IF NOT EXISTS idx_case_store_stage ON alert_case(store_id, stage);
)sql";

// An insert giving only id, store_id and sku starts with zero stock, zero daily_sales, 30
// lead_time_days and 14 safety_stock_days. The defaults fill in omitted columns only; an explicit
// NULL breaks NOT NULL. SQLite cannot alter a column default in place, so changing 30 or 14 for
// existing files takes a new step that rebuilds the table.
constexpr const char* kStep10 = R"sql(
CREATE TABLE IF NOT EXISTS inventory_item (
    id                TEXT PRIMARY KEY,
    store_id          TEXT NOT NULL,
    sku               TEXT NOT NULL,
    asin              TEXT,
    available         INTEGER NOT NULL DEFAULT 0,
    inbound           INTEGER NOT NULL DEFAULT 0,
    reserved          INTEGER NOT NULL DEFAULT 0,
    daily_sales       REAL NOT NULL DEFAULT 0,
    lead_time_days    INTEGER NOT NULL DEFAULT 30,
    safety_stock_days INTEGER NOT NULL DEFAULT 14,
    updated_at        TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    UNIQUE (store_id, sku)
);
CREATE INDEX IF NOT EXISTS idx_inv_store ON inventory_item(store_id);
)sql";

// Apart from id there is no unique key, so recording the same event twice under two ids gives two
// claims; a caller that wants one must look for it first. The claim_amount is independent of the
// other columns: quantity 3 with unit_cost 4.5 does not produce 13.5 by itself, and omitting the
// amount stores 0.
constexpr const char* kStep11 = R"sql(
CREATE TABLE IF NOT EXISTS reimbursement_claim (
    id           TEXT PRIMARY KEY,
    store_id     TEXT NOT NULL,
    claim_type   TEXT NOT NULL,
    sku          TEXT,
    asin         TEXT,
    quantity     INTEGER NOT NULL DEFAULT 0,
    unit_cost    REAL NOT NULL DEFAULT 0,
    claim_amount REAL NOT NULL DEFAULT 0,
    event_date   TEXT,
    evidence     TEXT,
    status       TEXT NOT NULL DEFAULT 'discovered',
    case_number  TEXT,
    created_at   TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    updated_at   TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_claim_store_status ON reimbursement_claim(store_id, status);
)sql";

// Rows are split by reason, so one SKU can have several rows for one report_date. The units_sold
// value sits on each of them: if two reasons both carry 100, a plain SUM gives 200. The unique key
// catches repeats only where sku, reason and report_date are non-null. Nothing forces sellable and
// unsellable to add up to quantity.
constexpr const char* kStep12 = R"sql(
CREATE TABLE IF NOT EXISTS return_record (
    id            TEXT PRIMARY KEY,
    store_id      TEXT NOT NULL,
    sku           TEXT,
    asin          TEXT,
    reason        TEXT,
    quantity      INTEGER NOT NULL DEFAULT 0,
    refund_amount REAL NOT NULL DEFAULT 0,
    sellable      INTEGER NOT NULL DEFAULT 0,
    unsellable    INTEGER NOT NULL DEFAULT 0,
    units_sold    INTEGER NOT NULL DEFAULT 0,
    report_date   TEXT,
    UNIQUE (store_id, sku, reason, report_date)
);
CREATE INDEX IF NOT EXISTS idx_return_store_sku ON return_record(store_id, sku);
)sql";

// The currency falls back to 'EUR' whatever the country_code, so a row for 'UK', which step 3
// seeds with GBP, must name its currency explicitly. A period of NULL never equals another NULL in
// the unique key, so rows without a period can repeat. SQLite puts no range on tax_rate, so
// writers and readers have to agree on one scale.
constexpr const char* kStep13 = R"sql(
CREATE TABLE IF NOT EXISTS tax_record (
    id           TEXT PRIMARY KEY,
    store_id     TEXT NOT NULL,
    country_code TEXT NOT NULL,
    tax_type     TEXT NOT NULL,
    tax_rate     REAL NOT NULL DEFAULT 0,
    gross_sales  REAL NOT NULL DEFAULT 0,
    currency     TEXT NOT NULL DEFAULT 'EUR',
    facilitated  INTEGER NOT NULL DEFAULT 0,
    period       TEXT,
    due_date     TEXT,
    created_at   TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    UNIQUE (store_id, country_code, tax_type, period)
);
CREATE INDEX IF NOT EXISTS idx_tax_store ON tax_record(store_id);
)sql";

// Only id, store_id and product_name must be supplied, so a draft can be saved before any gen_
// column has content; those stay NULL until written, and readers must allow for that. There is no
// unique key on the product, so several drafts for one product_name can exist side by side and
// updates should address a row by id.
constexpr const char* kStep14 = R"sql(
CREATE TABLE IF NOT EXISTS listing_draft (
    id               TEXT PRIMARY KEY,
    store_id         TEXT NOT NULL,
    product_name     TEXT NOT NULL,
    target_locale    TEXT NOT NULL DEFAULT 'en-US',
    competitor_asins TEXT,
    selling_points   TEXT,
    target_keywords  TEXT,
    gen_title        TEXT,
    gen_bullets      TEXT,
    gen_search_terms TEXT,
    gen_description  TEXT,
    compliance_json  TEXT,
    status           TEXT NOT NULL DEFAULT 'draft',
    model_used       TEXT,
    created_at       TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    updated_at       TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_listing_store ON listing_draft(store_id);
CREATE INDEX IF NOT EXISTS idx_listing_status ON listing_draft(status);
)sql";

// All three key columns of keyword_research are NOT NULL, so the key covers every row, unlike the
// one in step 8. The comparison is case-sensitive by default: 'Lamp' and 'lamp' are two keywords.
// The marketplace default is 'US', which has the form of country_code from step 3, not of
// marketplace_id, and no foreign key checks it. The product_candidate table has no such key, so
// the same asin can be entered repeatedly.
constexpr const char* kStep15 = R"sql(
CREATE TABLE IF NOT EXISTS keyword_research (
    id            TEXT PRIMARY KEY,
    store_id      TEXT NOT NULL,
    keyword       TEXT NOT NULL,
    marketplace   TEXT NOT NULL DEFAULT 'US',
    search_volume INTEGER NOT NULL DEFAULT 0,
    competition   REAL NOT NULL DEFAULT 0,
    relevance     REAL NOT NULL DEFAULT 0,
    cpc           REAL,
    source        TEXT NOT NULL DEFAULT 'manual',
    created_at    TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    UNIQUE (store_id, keyword, marketplace)
);
CREATE INDEX IF NOT EXISTS idx_kw_store ON keyword_research(store_id);

CREATE TABLE IF NOT EXISTS product_candidate (
    id                TEXT PRIMARY KEY,
    store_id          TEXT NOT NULL,
    title             TEXT NOT NULL,
    asin              TEXT,
    category          TEXT,
    marketplace       TEXT NOT NULL DEFAULT 'US',
    price             REAL NOT NULL DEFAULT 0,
    est_monthly_sales INTEGER NOT NULL DEFAULT 0,
    competition_count INTEGER NOT NULL DEFAULT 0,
    review_avg        REAL NOT NULL DEFAULT 0,
    review_count      INTEGER NOT NULL DEFAULT 0,
    est_margin        REAL NOT NULL DEFAULT 0,
    source            TEXT NOT NULL DEFAULT 'manual',
    status            TEXT NOT NULL DEFAULT 'candidate',
    note              TEXT,
    created_at        TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    updated_at        TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_candidate_store ON product_candidate(store_id);
CREATE INDEX IF NOT EXISTS idx_candidate_status ON product_candidate(status);
)sql";

// A review inserted without a rating gets 0, so a filter such as rating <= 2 also returns those
// rows. In buyer_message, ai_draft and reply are separate columns, so saving a reply need not
// overwrite the draft. SQLite does not link status with sent_at, so both should be set in one
// UPDATE. Since received_at may be NULL, sorting by it puts such rows first in ascending order;
// created_at is NOT NULL.
constexpr const char* kStep16 = R"sql(
CREATE TABLE IF NOT EXISTS review_alert (
    id          TEXT PRIMARY KEY,
    store_id    TEXT NOT NULL,
    asin        TEXT,
    sku         TEXT,
    rating      INTEGER NOT NULL DEFAULT 0,
    title       TEXT,
    body        TEXT,
    reviewer    TEXT,
    review_date TEXT,
    status      TEXT NOT NULL DEFAULT 'new',
    created_at  TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_review_store ON review_alert(store_id);
CREATE INDEX IF NOT EXISTS idx_review_rating ON review_alert(rating);

CREATE TABLE IF NOT EXISTS buyer_message (
    id          TEXT PRIMARY KEY,
    store_id    TEXT NOT NULL,
    order_id    TEXT,
    buyer       TEXT,
    subject     TEXT,
    body        TEXT,
    ai_draft    TEXT,
    reply       TEXT,
    status      TEXT NOT NULL DEFAULT 'pending',
    received_at TEXT,
    sent_at     TEXT,
    created_at  TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    updated_at  TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_msg_store ON buyer_message(store_id);
CREATE INDEX IF NOT EXISTS idx_msg_status ON buyer_message(status);
)sql";

// Deleting a provider_account also deletes its ai_model rows, the only cascade in these steps, and
// it works only on a connection with foreign keys enforced. INSERT OR REPLACE on an existing
// account id deletes the old row first and so removes its models too; change accounts with UPDATE
// or ON CONFLICT DO UPDATE. Nothing limits is_default to one row per kind, so a switch must clear
// the previous default in the same transaction.
constexpr const char* kStep17 = R"sql(
CREATE TABLE IF NOT EXISTS provider_account (
    id          TEXT PRIMARY KEY,
    name        TEXT NOT NULL,
    endpoint    TEXT,
    protocol    TEXT NOT NULL DEFAULT 'openai',
    api_key_enc TEXT,
    extra       TEXT,
    created_at  TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    updated_at  TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);

CREATE TABLE IF NOT EXISTS ai_model (
    id           TEXT PRIMARY KEY,
    account_id   TEXT NOT NULL,
    kind         TEXT NOT NULL,
    model        TEXT NOT NULL,
    display_name TEXT,
    enabled      INTEGER NOT NULL DEFAULT 1,
    is_default   INTEGER NOT NULL DEFAULT 0,
    params       TEXT,
    extra        TEXT,
    created_at   TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    updated_at   TEXT NOT NULL DEFAULT (datetime('now','localtime')),
    FOREIGN KEY (account_id) REFERENCES provider_account(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_ai_model_account ON ai_model(account_id);
CREATE INDEX IF NOT EXISTS idx_ai_model_kind ON ai_model(kind);
)sql";

constexpr MigrationStep kSteps[] = {
    {"数据库迁移: v0 -> v1", kStep1},
    {"数据库迁移: v1 -> v2（软删除支持）", kStep2},
    {"数据库迁移: v2 -> v3（店铺域：seller_account / marketplace / store_group / store）", kStep3},
    {"数据库迁移: v3 -> v4（sync_job / audit_log / formula_version）", kStep4},
    {"数据库迁移: v4 -> v5（product_cost / settlement / fx_rate）", kStep5},
    {"数据库迁移: v5 -> v6（mcp_token）", kStep6},
    {"数据库迁移: v6 -> v7（product 商品主数据）", kStep7},
    {"数据库迁移: v7 -> v8（ad_search_term / ad_change_plan）", kStep8},
    {"数据库迁移: v8 -> v9（monitor_alert / alert_case）", kStep9},
    {"数据库迁移: v9 -> v10（inventory_item）", kStep10},
    {"数据库迁移: v10 -> v11（reimbursement_claim）", kStep11},
    {"数据库迁移: v11 -> v12（return_record）", kStep12},
    {"数据库迁移: v12 -> v13（tax_record）", kStep13},
    {"数据库迁移: v13 -> v14（listing_draft）", kStep14},
    {"数据库迁移: v14 -> v15（keyword_research / product_candidate）", kStep15},
    {"数据库迁移: v15 -> v16（review_alert / buyer_message）", kStep16},
    {"数据库迁移: v16 -> v17（provider_account / ai_model）", kStep17},
};

// Raising kSchemaVersion without adding a step, or the reverse, stops the build. With 16 entries
// and version 17, a file at version 16 would make the runner read element 16, past the end; an
// eighteenth entry would never run. Only the count is checked, not the order.
static_assert(std::size(kSteps) == kSchemaVersion, "one step per schema version");

}  // namespace

// The span points at the static array and copies nothing, so it stays valid for the whole run of
// the program. The array is private to this translation unit, which makes this function the way
// the runner reaches it.
std::span<const MigrationStep> migration_steps() { return kSteps; }

}  // namespace velstrand::database
