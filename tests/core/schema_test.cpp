// Migrations on real SQLite files in a temporary folder: the step order and
// log lines, the resulting tables, indexes, keys and seed rows, the refusal
// of unknown versions, and the restart after an interrupted start.
#include "database/schema.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "database/connection.h"

namespace velstrand::database {
namespace {

namespace fs = std::filesystem;

// Runs the schema migrations against a real database file and inspects the outcome through SQL on
// the same connection. SetUp opens an empty file in a fresh folder and collects the log lines of
// the schema code. A test then either migrates directly or first brings the file into some
// earlier, newer or broken state. The version stored in the file decides which steps run, so most
// set-ups come down to running some step batches by hand and writing a version number. Log lines
// pile up over repeated runs, so tests that migrate twice clear them in between.
constexpr std::string_view kTarget = "velstrand_lib::database::schema";

// Entry i belongs to step i + 1, which leads from version i to i + 1: kStepMessages[6] is the line
// of step 7. A new step needs a new entry at the end, and the bounds and version numbers in the
// tests move with it.
const std::vector<std::string> kStepMessages = {
    "数据库迁移: v0 -> v1",
    "数据库迁移: v1 -> v2（软删除支持）",
    "数据库迁移: v2 -> v3（店铺域：seller_account / marketplace / store_group / store）",
    "数据库迁移: v3 -> v4（sync_job / audit_log / formula_version）",
    "数据库迁移: v4 -> v5（product_cost / settlement / fx_rate）",
    "数据库迁移: v5 -> v6（mcp_token）",
    "数据库迁移: v6 -> v7（product 商品主数据）",
    "数据库迁移: v7 -> v8（ad_search_term / ad_change_plan）",
    "数据库迁移: v8 -> v9（monitor_alert / alert_case）",
    "数据库迁移: v9 -> v10（inventory_item）",
    "数据库迁移: v10 -> v11（reimbursement_claim）",
    "数据库迁移: v11 -> v12（return_record）",
    "数据库迁移: v12 -> v13（tax_record）",
    "数据库迁移: v13 -> v14（listing_draft）",
    "数据库迁移: v14 -> v15（keyword_research / product_candidate）",
    "数据库迁移: v15 -> v16（review_alert / buyer_message）",
    "数据库迁移: v16 -> v17（provider_account / ai_model）",
};

// Logged after each successful run, also when no step was needed, so its absence marks a run that
// was refused or failed.
const std::string kDone17 = "数据库迁移完成, 当前版本: 17";

// Messages of steps first..last followed by the completion line.
std::vector<std::string> expected_log(int first, int last) {
  // Steps count from 1 and both ends are included. For expected_log(13, 17) the range covers
  // indexes 12 to 16, five messages, and the completion line makes six.
  std::vector<std::string> out(kStepMessages.begin() + (first - 1), kStepMessages.begin() + last);
  out.push_back(kDone17);
  return out;
}

// Gives each test its own folder, database file and connection, and gathers the schema log lines
// for comparison.
class SchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vl-schema-XXXXXX").string();
    // mkdtemp writes the chosen name over the XXXXXX in the buffer it is given, so it needs a
    // writable string, and the path is taken from `tmpl` only afterwards. A failed assertion in
    // SetUp keeps GoogleTest from running the test body.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    path_ = dir_ / "app.db";
    // Messages of other targets are dropped, so lines_ can be compared as a whole. The sink is set
    // before the connection is opened and holds `this`, so it must not outlive the fixture.
    log::set_sink([this](log::Level level, std::string_view target, std::string_view message) {
      if (target != kTarget) return;
      EXPECT_EQ(level, log::Level::Info) << message;
      lines_.emplace_back(message);
    });
    auto opened = Connection::open(path_);
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    conn_ = std::move(opened).value();
  }

  // The sink goes first, because it points into this object. The connection is closed before its
  // folder is deleted, and the error_code form of remove_all keeps a failed deletion from
  // throwing.
  void TearDown() override {
    log::set_sink({});
    conn_.close();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // For statements that must succeed. A failed ASSERT leaves only this helper, so the test body
  // goes on after the failure is recorded; the same holds for build_at_version() and migrate().
  void exec(const char* sql) {
    auto done = conn_.execute_batch(sql);
    ASSERT_TRUE(done.ok()) << sql << ": " << done.error().message();
  }

  // Runs the batches of steps 1..n by hand and records version n, as a
  // program of that schema version would have left the file.
  void build_at_version(int n) {
    auto steps = migration_steps();
    // Steps 1 to n sit at indexes 0 to n - 1. The batches write no version themselves as far as
    // the tests rely on them, so it is set separately afterwards.
    for (int i = 0; i < n; ++i) exec(steps[i].sql);
    ASSERT_TRUE(write_user_version(conn_, n).ok());
  }

  // For runs that must succeed. Tests that expect a refusal or an error call run_migrations
  // directly and examine the result.
  void migrate() {
    auto done = run_migrations(conn_);
    ASSERT_TRUE(done.ok()) << done.error().message();
  }

  // Uses EXPECT because an ASSERT cannot stand in a function that returns a value. The fallback
  // -999 equals no version the tests use, so a failed read also fails the comparison that follows.
  int32_t version() {
    auto v = read_user_version(conn_);
    EXPECT_TRUE(v.ok());
    return v.ok() ? *v : -999;
  }

  // Returns the first column of each row, with an SQL null shown as "NULL". A failed query is
  // recorded and gives an empty list, so callers need no check of their own.
  std::vector<std::string> strings(const char* sql) {
    auto rows = conn_.query(sql, [](const Row& r) { return r.is_null(0) ? "NULL" : r.text(0); });
    EXPECT_TRUE(rows.ok()) << sql << ": " << (rows.ok() ? "" : rows.error().message());
    return rows.ok() ? *rows : std::vector<std::string>{};
  }

  std::string columns_of(const std::string& table) {
    auto rows = conn_.query(
        "SELECT name FROM pragma_table_info(?1) ORDER BY cid",
        [](const Row& r) { return r.text(0); }, table);
    EXPECT_TRUE(rows.ok());
    std::string out;
    for (const auto& c : rows.ok() ? *rows : std::vector<std::string>{}) {
      out += (out.empty() ? "" : ",") + c;
    }
    return out;
  }

  // Every object with its full CREATE text, to compare whole schemas.
  std::vector<std::string> schema_dump() {
    // The indexes SQLite creates by itself for keys have no CREATE text. Without coalesce that
    // null would turn the whole concatenated line into null and hide the object's name.
    return strings(
        "SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM sqlite_master "
        "ORDER BY type, name");
  }

  // Removed with everything in it by TearDown, including any side files SQLite leaves next to the
  // database.
  fs::path dir_;
  fs::path path_;
  Connection conn_;
  // Text of the schema log lines in the order they arrived. It is not emptied by migrate(), so a
  // test that compares a second run has to clear it first.
  std::vector<std::string> lines_;
};

TEST_F(SchemaTest, FreshFileRunsEveryStepInOrderAndEndsAtVersion17) {
  // A database that has never been given a version reads as 0, which is what makes all steps run
  // on a new file.
  ASSERT_EQ(version(), 0);
  migrate();
  EXPECT_EQ(version(), 17);
  EXPECT_EQ(lines_, expected_log(1, 17));
}

TEST_F(SchemaTest, FreshFileHoldsEveryTableWithItsColumns) {
  migrate();
  // Table name to column names, in table order. A column added later by ALTER TABLE stands at the
  // end, as deleted_at does in app_config, so these lists also pin down how a step adds its
  // columns.
  const std::map<std::string, std::string> expected = {
      {"app_config", "key,value,created_at,updated_at,deleted_at"},
      {"seller_account",
       "id,name,region,selling_partner_id,lwa_app_id,refresh_token_ref,status,created_at,"
       "updated_at,deleted_at"},
      {"marketplace", "marketplace_id,country_code,name,region,currency,domain"},
      {"store_group", "id,name,color,sort_order,created_at,updated_at,deleted_at"},
      {"store",
       "id,seller_id,marketplace_id,group_id,display_name,currency,status,sort_order,created_at,"
       "updated_at,deleted_at"},
      {"sync_job",
       "id,store_id,job_type,status,cursor,window_start,window_end,attempts,last_error,"
       "last_run_at,next_run_at,created_at,updated_at"},
      {"audit_log",
       "id,store_id,source,actor,action,target,params_redacted,verdict,approver,created_at"},
      {"formula_version", "id,version,name,definition,effective_from,is_active,created_at"},
      {"product_cost",
       "id,store_id,sku,purchase_cost,head_freight,handling_fee,supplier,currency,effective_from,"
       "source,created_at,updated_at"},
      {"settlement",
       "id,store_id,settlement_id,natural_key,posted_date,transaction_type,amount_type,"
       "amount_description,amount,currency,order_id,sku,quantity,created_at"},
      {"fx_rate", "id,base_currency,quote_currency,rate,rate_date,source,locked,created_at"},
      {"mcp_token",
       "id,name,token_hash,capabilities,store_scope,ip_whitelist,revoked,created_at,last_used_at"},
      {"product",
       "id,store_id,asin,sku,title,price,currency,inventory,units_sold,bsr,rating,return_rate,"
       "acos,unit_profit,buy_box,listing_health,updated_at"},
      {"ad_search_term",
       "id,store_id,campaign,ad_group,search_term,impressions,clicks,spend,sales,orders,acos,"
       "report_date"},
      {"ad_change_plan",
       "id,store_id,plan_type,target,current_value,proposed_value,reason,simulated_impact,status,"
       "approver,created_at,applied_at"},
      {"monitor_alert", "id,store_id,alert_type,severity,asin,title,detail,status,detected_at"},
      {"alert_case",
       "id,alert_id,store_id,stage,assignee,due_date,evidence,appeal_draft,resolution,created_at,"
       "updated_at"},
      {"inventory_item",
       "id,store_id,sku,asin,available,inbound,reserved,daily_sales,lead_time_days,"
       "safety_stock_days,updated_at"},
      {"reimbursement_claim",
       "id,store_id,claim_type,sku,asin,quantity,unit_cost,claim_amount,event_date,evidence,"
       "status,case_number,created_at,updated_at"},
      {"return_record",
       "id,store_id,sku,asin,reason,quantity,refund_amount,sellable,unsellable,units_sold,"
       "report_date"},
      {"tax_record",
       "id,store_id,country_code,tax_type,tax_rate,gross_sales,currency,facilitated,period,"
       "due_date,created_at"},
      {"listing_draft",
       "id,store_id,product_name,target_locale,competitor_asins,selling_points,target_keywords,"
       "gen_title,gen_bullets,gen_search_terms,gen_description,compliance_json,status,model_used,"
       "created_at,updated_at"},
      {"keyword_research",
       "id,store_id,keyword,marketplace,search_volume,competition,relevance,cpc,source,"
       "created_at"},
      {"product_candidate",
       "id,store_id,title,asin,category,marketplace,price,est_monthly_sales,competition_count,"
       "review_avg,review_count,est_margin,source,status,note,created_at,updated_at"},
      {"review_alert",
       "id,store_id,asin,sku,rating,title,body,reviewer,review_date,status,created_at"},
      {"buyer_message",
       "id,store_id,order_id,buyer,subject,body,ai_draft,reply,status,received_at,sent_at,"
       "created_at,updated_at"},
      {"provider_account", "id,name,endpoint,protocol,api_key_enc,extra,created_at,updated_at"},
      {"ai_model",
       "id,account_id,kind,model,display_name,enabled,is_default,params,extra,created_at,"
       "updated_at"},
  };
  // A map drops a repeated key without a word, so the count guards against a table entered twice
  // in the list above.
  ASSERT_EQ(expected.size(), 28u);

  // std::map iterates by byte order, which is also how SQLite orders the names by default, so the
  // two lists can be compared directly. An extra table fails just as a missing one does.
  std::vector<std::string> expected_names;
  for (const auto& [table, columns] : expected) expected_names.push_back(table);
  EXPECT_EQ(strings("SELECT name FROM sqlite_master WHERE type = 'table' "
                    "AND name NOT LIKE 'sqlite_%' ORDER BY name"),
            expected_names);
  for (const auto& [table, columns] : expected) {
    EXPECT_EQ(columns_of(table), columns) << table;
  }
}

TEST_F(SchemaTest, FreshFileHoldsEveryNamedIndex) {
  migrate();
  // index -> "table(columns)"
  const std::map<std::string, std::string> expected = {
      {"idx_store_seller", "store(seller_id)"},
      {"idx_store_group", "store(group_id)"},
      {"idx_store_marketplace", "store(marketplace_id)"},
      {"idx_sync_job_store_type", "sync_job(store_id,job_type)"},
      {"idx_sync_job_status", "sync_job(status)"},
      {"idx_sync_job_next_run", "sync_job(next_run_at)"},
      {"idx_audit_source", "audit_log(source)"},
      {"idx_audit_action", "audit_log(action)"},
      {"idx_audit_created", "audit_log(created_at)"},
      {"idx_product_cost_store_sku", "product_cost(store_id,sku)"},
      {"idx_settlement_store", "settlement(store_id)"},
      {"idx_settlement_order", "settlement(order_id)"},
      {"idx_settlement_sku", "settlement(store_id,sku)"},
      {"idx_mcp_token_hash", "mcp_token(token_hash)"},
      {"idx_product_store", "product(store_id)"},
      {"idx_product_asin", "product(store_id,asin)"},
      {"idx_ast_store", "ad_search_term(store_id)"},
      {"idx_acp_store_status", "ad_change_plan(store_id,status)"},
      {"idx_acp_created", "ad_change_plan(created_at)"},
      {"idx_alert_store_status", "monitor_alert(store_id,status)"},
      {"idx_alert_detected", "monitor_alert(detected_at)"},
      {"idx_case_store_stage", "alert_case(store_id,stage)"},
      {"idx_inv_store", "inventory_item(store_id)"},
      {"idx_claim_store_status", "reimbursement_claim(store_id,status)"},
      {"idx_return_store_sku", "return_record(store_id,sku)"},
      {"idx_tax_store", "tax_record(store_id)"},
      {"idx_listing_store", "listing_draft(store_id)"},
      {"idx_listing_status", "listing_draft(status)"},
      {"idx_kw_store", "keyword_research(store_id)"},
      {"idx_candidate_store", "product_candidate(store_id)"},
      {"idx_candidate_status", "product_candidate(status)"},
      {"idx_review_store", "review_alert(store_id)"},
      {"idx_review_rating", "review_alert(rating)"},
      {"idx_msg_store", "buyer_message(store_id)"},
      {"idx_msg_status", "buyer_message(status)"},
      {"idx_ai_model_account", "ai_model(account_id)"},
      {"idx_ai_model_kind", "ai_model(kind)"},
  };
  // Builds the same "table(columns)" text from the schema tables. The inner query sorts by
  // position in the index, since (store_id,sku) and (sku,store_id) serve different searches.
  // SQLite's own key indexes have names starting with sqlite_ and are left out here.
  auto rows = conn_.query(
      "SELECT m.name, m.tbl_name || '(' || (SELECT group_concat(name, ',') FROM "
      "(SELECT name FROM pragma_index_info(m.name) ORDER BY seqno)) || ')' "
      "FROM sqlite_master AS m WHERE m.type = 'index' AND m.name NOT LIKE 'sqlite_%'",
      [](const Row& r) { return std::pair(r.text(0), r.text(1)); });
  ASSERT_TRUE(rows.ok()) << rows.error().message();
  const std::map<std::string, std::string> actual(rows->begin(), rows->end());
  // Compares both ways, so an index added by a step has to be entered in the list above.
  EXPECT_EQ(actual, expected);
}

// The upserts of the domain services name these keys in ON CONFLICT, which
// SQLite accepts only when a matching UNIQUE constraint exists.
TEST_F(SchemaTest, NaturalKeysAreUniqueConstraints) {
  migrate();
  // The column order matters in this list, as the query joins the names by their position in the
  // index. A vector of pairs, unlike a map, would also allow a table with more than one such key.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"formula_version", "version"},
      {"product_cost", "store_id,sku,effective_from"},
      {"settlement", "natural_key"},
      {"fx_rate", "base_currency,quote_currency,rate_date"},
      {"mcp_token", "token_hash"},
      {"product", "store_id,sku"},
      {"ad_search_term", "store_id,campaign,ad_group,search_term,report_date"},
      {"monitor_alert", "store_id,alert_type,asin,detected_at"},
      {"inventory_item", "store_id,sku"},
      {"return_record", "store_id,sku,reason,report_date"},
      {"tax_record", "store_id,country_code,tax_type,period"},
      {"keyword_research", "store_id,keyword,marketplace"},
  };
  // Origin 'u' selects indexes that come from a UNIQUE constraint. Primary keys carry 'pk' and
  // indexes made by CREATE INDEX carry 'c', so neither of those appears in the result.
  auto rows = conn_.query(
      "SELECT t.name, (SELECT group_concat(name, ',') FROM "
      "(SELECT name FROM pragma_index_info(il.name) ORDER BY seqno)) "
      "FROM sqlite_master AS t, pragma_index_list(t.name) AS il "
      "WHERE t.type = 'table' AND il.origin = 'u' ORDER BY t.name",
      [](const Row& r) { return std::pair(r.text(0), r.text(1)); });
  ASSERT_TRUE(rows.ok()) << rows.error().message();
  // The list above follows the order of the steps while the query sorts by table name, so a sorted
  // copy is compared.
  auto sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(*rows, sorted);
}

TEST_F(SchemaTest, FreshFileHoldsOnlyTheSeedRows) {
  migrate();
  // Sorting by rowid gives the order of insertion, so the order of the seed rows is checked along
  // with their values. The coalesce keeps a null deleted_at from turning the whole text into null.
  EXPECT_EQ(strings("SELECT key || '=' || value || ' ' || coalesce(deleted_at, 'NULL') "
                    "FROM app_config ORDER BY rowid"),
            (std::vector<std::string>{"theme=light NULL", "language=zh-CN NULL",
                                      "sidebar_collapsed=false NULL"}));
  EXPECT_EQ(strings("SELECT marketplace_id || ' ' || country_code || ' ' || name || ' ' || "
                    "region || ' ' || currency FROM marketplace ORDER BY rowid"),
            (std::vector<std::string>{
                "ATVPDKIKX0DER US 美国 NA USD",
                "A2EUQ1WTGCTBG2 CA 加拿大 NA CAD",
                "A1AM78C64UM0Y8 MX 墨西哥 NA MXN",
                "A1F83G8C2ARO7P UK 英国 EU GBP",
                "A1PA6795UKMFR9 DE 德国 EU EUR",
                "A13V1IB3VIYZZH FR 法国 EU EUR",
                "APJ6JRA9NG5V4 IT 意大利 EU EUR",
                "A1RKKUPIHCS9HS ES 西班牙 EU EUR",
                "A1VC38T7YXB528 JP 日本 FE JPY",
            }));
  EXPECT_EQ(strings("SELECT domain FROM marketplace WHERE country_code IN ('US', 'UK', 'JP') "
                    "ORDER BY country_code"),
            (std::vector<std::string>{"amazon.co.jp", "amazon.co.uk", "amazon.com"}));
  EXPECT_EQ(strings("SELECT version || ' ' || name || ' ' || is_active || ' ' || definition "
                    "FROM formula_version"),
            (std::vector<std::string>{
                "1 默认口径 v1 1 "
                R"({"deduct":["product_cost","head_freight","handling_fee","referral_fee",)"
                R"("fba_fee","ppc_spend","refund","vat"],"add_back":["fba_reimbursement"]})"}));

  // Local-time defaults in the form 2026-01-31 08:05:09.
  EXPECT_EQ(strings("SELECT count(*) FROM app_config WHERE created_at GLOB "
                    "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]' "
                    "AND updated_at = created_at"),
            std::vector<std::string>{"3"});
  // A length of 19 fits the form YYYY-MM-DD HH:MM:SS. The two columns agree because both take
  // their value in the same insert.
  EXPECT_EQ(strings("SELECT count(*) FROM formula_version WHERE effective_from = created_at "
                    "AND length(created_at) = 19"),
            std::vector<std::string>{"1"});

  // No table other than the three seeded ones holds a row.
  for (const auto& table : strings("SELECT name FROM sqlite_master WHERE type = 'table' "
                                   "AND name NOT LIKE 'sqlite_%' AND name NOT IN "
                                   "('app_config', 'marketplace', 'formula_version')")) {
    // A table name cannot be a bound parameter in FROM, so it is put into the statement text. That
    // works without quoting because the names come from the schema itself. The joined string lives
    // until the end of the statement, so the pointer from c_str() stays valid during the call.
    EXPECT_EQ(strings(("SELECT count(*) FROM " + table).c_str()), std::vector<std::string>{"0"})
        << table;
  }
}

TEST_F(SchemaTest, ColumnDefaultsApplyToMinimalRows) {
  migrate();
  // Each insert names only the columns it must, leaving the rest to the defaults. The order
  // matters because foreign keys are enforced: the seller comes before its store, and the provider
  // account before its model.
  exec(R"sql(
    INSERT INTO seller_account (id, name, region) VALUES ('s1', 'seller', 'NA');
    INSERT INTO store (id, seller_id, marketplace_id, display_name, currency)
      VALUES ('st1', 's1', 'ATVPDKIKX0DER', 'shop', 'USD');
    INSERT INTO product (id, store_id, asin, sku) VALUES ('p1', 'st1', 'B0', 'SKU');
    INSERT INTO inventory_item (id, store_id, sku) VALUES ('i1', 'st1', 'SKU');
    INSERT INTO tax_record (id, store_id, country_code, tax_type) VALUES ('t1', 'st1', 'DE', 'VAT');
    INSERT INTO listing_draft (id, store_id, product_name) VALUES ('l1', 'st1', 'lamp');
    INSERT INTO reimbursement_claim (id, store_id, claim_type) VALUES ('c1', 'st1', 'lost');
    INSERT INTO provider_account (id, name) VALUES ('a1', 'acct');
    INSERT INTO ai_model (id, account_id, kind, model) VALUES ('m1', 'a1', 'chat', 'x');
  )sql");
  struct Case {
    const char* query;
    const char* expected;
  };
  // Columns without a default are read through typeof(), since joining a null with || would make
  // the whole result null. It also tells a real 0.0 from an integer 0, as for daily_sales.
  const Case cases[] = {
      {"SELECT status || ' ' || sort_order || ' ' || typeof(deleted_at) FROM store",
       "active 0 null"},
      {"SELECT buy_box || ' ' || listing_health || ' ' || typeof(price) FROM product",
       "0 good null"},
      {"SELECT available || ' ' || lead_time_days || ' ' || safety_stock_days || ' ' || "
       "typeof(daily_sales) FROM inventory_item",
       "0 30 14 real"},
      {"SELECT currency || ' ' || facilitated || ' ' || typeof(tax_rate) FROM tax_record",
       "EUR 0 real"},
      {"SELECT target_locale || ' ' || status FROM listing_draft", "en-US draft"},
      {"SELECT status || ' ' || quantity || ' ' || typeof(claim_amount) FROM reimbursement_claim",
       "discovered 0 real"},
      {"SELECT protocol FROM provider_account", "openai"},
      {"SELECT enabled || ' ' || is_default FROM ai_model", "1 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strings(c.query), std::vector<std::string>{c.expected}) << c.query;
  }
}

TEST_F(SchemaTest, FileAtLatestVersionRunsNoStep) {
  migrate();
  // Changes a seeded value, so that a second run which wrote the seed rows again would show up as
  // 'light'.
  exec("UPDATE app_config SET value = 'dark' WHERE key = 'theme'");
  auto before = schema_dump();
  lines_.clear();

  migrate();
  // No step line appears, only the completion line, because the stored version already equals the
  // latest one.
  EXPECT_EQ(lines_, std::vector<std::string>{kDone17});
  EXPECT_EQ(version(), 17);
  EXPECT_EQ(schema_dump(), before);
  EXPECT_EQ(strings("SELECT value FROM app_config WHERE key = 'theme'"),
            std::vector<std::string>{"dark"});
}

TEST_F(SchemaTest, FileAtVersion12RunsSteps13To17) {
  build_at_version(12);
  // Confirms that the hand-built file really lacks what step 13 adds; otherwise the run below
  // could pass without creating it.
  EXPECT_EQ(strings("SELECT count(*) FROM sqlite_master WHERE name = 'tax_record'"),
            std::vector<std::string>{"0"});

  migrate();
  // Steps 1 to 12 must not be logged again: the run starts right after the stored version.
  EXPECT_EQ(lines_, expected_log(13, 17));
  EXPECT_EQ(version(), 17);
  // The upgraded file ends with the same number of tables as a fresh one.
  EXPECT_EQ(strings("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                    "AND name NOT LIKE 'sqlite_%'"),
            std::vector<std::string>{"28"});
}

TEST_F(SchemaTest, NewerFileIsRefusedAndLeftUnchanged) {
  exec("CREATE TABLE future (x TEXT); INSERT INTO future VALUES ('kept');");
  // One above the latest known version, the smallest number that counts as newer.
  ASSERT_TRUE(write_user_version(conn_, 18).ok());
  // The connection is closed before the bytes are read, so that the comparison does not involve a
  // file still in use.
  conn_.close();
  auto read_bytes = [this] {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = read_bytes();
  // A file that could not be read would give two empty strings, and the final comparison would
  // then pass without proving anything.
  ASSERT_FALSE(before.empty());

  auto reopened = Connection::open(path_);
  ASSERT_TRUE(reopened.ok());
  conn_ = std::move(reopened).value();
  // Called directly because migrate() treats an error as a failed test. The refusal has to come
  // before any step line or write.
  auto result = run_migrations(conn_);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), ErrorKind::Custom);
  EXPECT_EQ(result.error().message(), "数据库版本(18)高于应用支持的版本(17), 请升级应用");
  EXPECT_TRUE(lines_.empty());
  conn_.close();

  // The version number is stored in the database file itself, so comparing bytes catches even a
  // changed version, not just changed tables.
  EXPECT_EQ(read_bytes(), before);
}

TEST_F(SchemaTest, NegativeVersionIsRefused) {
  struct Case {
    int32_t version;
    const char* message;
  };
  // The version is a signed 32-bit number, so the lowest possible value is tried next to -1; its
  // message must show all the digits with the sign.
  const Case cases[] = {
      {-1, "未知的数据库版本: -1"},
      {INT32_MIN, "未知的数据库版本: -2147483648"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(write_user_version(conn_, c.version).ok());
    ASSERT_EQ(version(), c.version);
    auto result = run_migrations(conn_);
    ASSERT_FALSE(result.ok()) << c.version;
    EXPECT_EQ(result.error().kind(), ErrorKind::Custom);
    EXPECT_EQ(result.error().message(), c.message);
    // A refusal leaves the unknown number in place, neither reset to 0 nor raised to 17. The empty
    // sqlite_master below shows that no step ran either.
    EXPECT_EQ(version(), c.version);
  }
  EXPECT_TRUE(lines_.empty());
  EXPECT_EQ(strings("SELECT count(*) FROM sqlite_master"), std::vector<std::string>{"0"});
}

// A start that stopped after step 2's ALTER but before its version write
// leaves the column in place at version 1.
TEST_F(SchemaTest, InterruptedStep2IsCompletedOnTheNextStart) {
  // Runs both batches but records only version 1. The next start therefore repeats step 2 on a
  // table that already has the column, where a plain ALTER TABLE ADD COLUMN would fail with a
  // duplicate column error.
  auto steps = migration_steps();
  exec(steps[0].sql);
  exec(steps[1].sql);
  ASSERT_TRUE(write_user_version(conn_, 1).ok());

  migrate();
  // Step 2 is logged again, as the version alone decides where a run begins.
  EXPECT_EQ(lines_, expected_log(2, 17));
  EXPECT_EQ(version(), 17);
  // The column is there once and still at the end, so the repeated step neither failed nor altered
  // the table a second time.
  EXPECT_EQ(columns_of("app_config"), "key,value,created_at,updated_at,deleted_at");
}

// Every batch may run again after an interrupted start: running all of them
// over a current file changes neither the schema nor the rows.
TEST_F(SchemaTest, RerunningEveryStepOverACurrentFileChangesNothing) {
  migrate();
  // An edited seed value shows whether a repeated seed insert leaves existing rows alone or
  // overwrites them.
  exec("UPDATE app_config SET value = 'dark' WHERE key = 'theme'");
  const auto schema = schema_dump();
  // Gathers the settings with their values and the row counts of the two other seeded tables in
  // one line, so both duplicated and overwritten seed rows change it.
  const char* rows_sql =
      "SELECT (SELECT group_concat(key || '=' || value) FROM app_config) || ' ' || "
      "(SELECT count(*) FROM marketplace) || ' ' || (SELECT count(*) FROM formula_version)";
  const auto rows = strings(rows_sql);
  ASSERT_EQ(rows,
            std::vector<std::string>{"theme=dark,language=zh-CN,sidebar_collapsed=false 9 1"});

  // Setting the version back to 0 makes the run go through all 17 steps although the tables are
  // already there.
  ASSERT_TRUE(write_user_version(conn_, 0).ok());
  lines_.clear();
  migrate();
  EXPECT_EQ(lines_, expected_log(1, 17));
  EXPECT_EQ(version(), 17);
  EXPECT_EQ(schema_dump(), schema);
  EXPECT_EQ(strings(rows_sql), rows);
}

TEST_F(SchemaTest, FailingStepStopsWithDatabaseErrorAndKeepsEarlierVersion) {
  // Stops just before the step that creates the product table, so the stray table below is met by
  // step 7 and not by an earlier one.
  build_at_version(6);
  // A stray product table without the asin column makes step 7's index fail.
  exec("CREATE TABLE product (id TEXT PRIMARY KEY, store_id TEXT)");
  const auto before = schema_dump();

  auto result = run_migrations(conn_);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), ErrorKind::Database);
  // The message must name the missing column, which ties the failure to the index on it and not to
  // some other error.
  EXPECT_NE(result.error().message().find("asin"), std::string::npos) << result.error().message();
  // The version stays at the last completed step, so the next start would begin with step 7 again.
  EXPECT_EQ(version(), 6);
  // The step is one transaction: nothing of it stays.
  EXPECT_EQ(schema_dump(), before);
  // A step's line is logged before its batch runs, so the failed step appears while the completion
  // line does not.
  EXPECT_EQ(lines_, std::vector<std::string>{kStepMessages[6]});
}

TEST_F(SchemaTest, ForeignKeysAreEnforced) {
  // SQLite checks foreign keys per connection and normally has them switched off, so this test
  // also depends on Connection::open having enabled them.
  migrate();
  // Valid rows that must be accepted. A null group_id is not checked against store_group, and a
  // soft-deleted group still satisfies the key because its row remains, so st2 may refer to g1.
  exec(R"sql(
    INSERT INTO seller_account (id, name, region) VALUES ('s1', 'seller', 'NA');
    INSERT INTO store_group (id, name) VALUES ('g1', 'group');
    INSERT INTO store (id, seller_id, marketplace_id, group_id, display_name, currency)
      VALUES ('st1', 's1', 'ATVPDKIKX0DER', NULL, 'shop', 'USD');
    INSERT INTO monitor_alert (id, store_id, alert_type, title) VALUES ('al1', 'st1', 'price', 't');
    INSERT INTO alert_case (id, alert_id, store_id) VALUES ('c1', 'al1', 'st1');
    UPDATE store_group SET deleted_at = datetime('now','localtime') WHERE id = 'g1';
    INSERT INTO store (id, seller_id, marketplace_id, group_id, display_name, currency)
      VALUES ('st2', 's1', 'A1PA6795UKMFR9', 'g1', 'shop de', 'EUR');
  )sql");

  // Each statement breaks exactly one reference and is otherwise valid, so the error can come only
  // from the key in question. Besides inserts, the list covers an update to an unknown seller and
  // the deletion of an alert that a case still refers to.
  const char* refused[] = {
      "INSERT INTO store (id, seller_id, marketplace_id, display_name, currency) "
      "VALUES ('x', 'no-seller', 'ATVPDKIKX0DER', 'shop', 'USD')",
      "INSERT INTO store (id, seller_id, marketplace_id, display_name, currency) "
      "VALUES ('x', 's1', 'NO-MARKET', 'shop', 'USD')",
      "INSERT INTO store (id, seller_id, marketplace_id, group_id, display_name, currency) "
      "VALUES ('x', 's1', 'ATVPDKIKX0DER', 'no-group', 'shop', 'USD')",
      "UPDATE store SET seller_id = 'no-seller' WHERE id = 'st1'",
      "INSERT INTO alert_case (id, alert_id, store_id) VALUES ('x', 'no-alert', 'st1')",
      "DELETE FROM monitor_alert WHERE id = 'al1'",
      "INSERT INTO ai_model (id, account_id, kind, model) VALUES ('x', 'no-account', 'chat', 'm')",
  };
  for (const char* sql : refused) {
    auto result = conn_.execute_batch(sql);
    // Stops at the first statement that is wrongly accepted, because its row would change what the
    // later statements meet.
    ASSERT_FALSE(result.ok()) << sql;
    EXPECT_EQ(result.error().code(), "DATABASE_ERROR") << sql;
    EXPECT_EQ(result.error().detail(), "FOREIGN KEY constraint failed") << sql;
  }
  // Two stores and one case are what the valid rows created, so no refused statement left anything
  // behind.
  EXPECT_EQ(strings("SELECT count(*) FROM store"), std::vector<std::string>{"2"});
  EXPECT_EQ(strings("SELECT count(*) FROM alert_case"), std::vector<std::string>{"1"});
}

TEST_F(SchemaTest, DeletingAProviderAccountDeletesItsModels) {
  migrate();
  // Two accounts with models of their own show how far the deletion reaches: m1 and m2 go with a1,
  // while m3 of a2 stays. No statement deletes from ai_model, so the removal comes from the
  // foreign key itself.
  exec(R"sql(
    INSERT INTO provider_account (id, name) VALUES ('a1', 'one'), ('a2', 'two');
    INSERT INTO ai_model (id, account_id, kind, model) VALUES
      ('m1', 'a1', 'chat', 'x'), ('m2', 'a1', 'vision', 'y'), ('m3', 'a2', 'chat', 'z');
    DELETE FROM provider_account WHERE id = 'a1';
  )sql");
  EXPECT_EQ(strings("SELECT id FROM ai_model ORDER BY id"), std::vector<std::string>{"m3"});
}

}  // namespace
}  // namespace velstrand::database
