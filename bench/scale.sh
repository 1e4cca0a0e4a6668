#!/usr/bin/env bash
# dashboard_summary, store_overview and list_products at scale: the whole
# vlcall process against the sqlite3 shell running the equivalent query with
# -json on the same file, interleaved, 7 runs each. N stores, N products and
# N settlement rows per size. Prints wall time and peak RSS as
# program / reference / ratio with min, median and max, and the answer size.
#
#   bash bench/scale.sh BUILD_DIR [SIZES...]     (default sizes: 1000 10000 100000 1000000)
set -euo pipefail
build=${1:-build}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000 1000000)
runs=${RUNS:-7}
vlcall="$build/tools/vlcall/vlcall"
work=$(mktemp -d /tmp/vl-scale-XXXXXX)
trap 'rm -rf "$work"' EXIT

# The stores' own statements, as the commands run them.
listed="FROM store s JOIN marketplace m ON m.marketplace_id = s.marketplace_id
LEFT JOIN store_group g ON g.id = s.group_id AND g.deleted_at IS NULL
JOIN seller_account sel ON sel.id = s.seller_id WHERE s.deleted_at IS NULL"
declare -A reference_sql
reference_sql[dashboard_summary]="SELECT COUNT(*), COUNT(DISTINCT s.marketplace_id), COUNT(DISTINCT s.group_id), COALESCE(SUM(s.status <> 'active'), 0) $listed;
SELECT SUM(t) FROM (SELECT COALESCE(SUM(amount), 0) AS t FROM settlement INDEXED BY idx_settlement_store GROUP BY store_id ORDER BY store_id) WHERE t > 0;"
reference_sql[store_overview]="SELECT s.id, s.display_name, m.country_code, m.name AS marketplace_name, g.name AS group_name, s.status, COALESCE((SELECT SUM(amount) FROM settlement INDEXED BY idx_settlement_store WHERE store_id = s.id), 0) $listed ORDER BY s.sort_order, s.created_at;"
reference_sql[list_products]="SELECT id, store_id, asin, sku, title, price, currency, inventory, units_sold, bsr, rating, return_rate, acos, unit_profit, buy_box, listing_health, updated_at FROM product WHERE 1=1 ORDER BY units_sold DESC;"

generate() {  # data folder, N
  local dir=$1 n=$2
  "$vlcall" --data-dir "$dir" get_config '{"key":"theme"}' >/dev/null
  sqlite3 "$dir/app.db" >/dev/null <<SQL
PRAGMA journal_mode=WAL;
INSERT OR IGNORE INTO seller_account (id, name, region)
  SELECT 'seller-1', 'Seller', region FROM marketplace WHERE marketplace_id = 'ATVPDKIKX0DER';
INSERT INTO store_group (id, name) VALUES ('g0', '组 0'), ('g1', 'Group 1');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $n)
INSERT INTO store (id, seller_id, marketplace_id, group_id, display_name, currency, status, sort_order)
  SELECT printf('store-%07d', i), 'seller-1', 'ATVPDKIKX0DER', CASE WHEN i % 3 = 0 THEN NULL ELSE 'g' || (i % 2) END,
         '店铺 ' || i, 'USD', CASE WHEN i % 10 = 0 THEN 'paused' ELSE 'active' END, i % 100 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $n)
INSERT INTO settlement (id, store_id, natural_key, posted_date, amount, currency)
  SELECT 'se-' || i, printf('store-%07d', (i * 7) % $n + 1), 'key-' || i, '2024-05-01', (i % 1000) * 1.37 - 300, 'USD' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $n)
INSERT INTO product (id, store_id, asin, sku, title, price, currency, inventory, units_sold, bsr, rating,
                     return_rate, acos, unit_profit, buy_box, listing_health)
  SELECT printf('prod-%07d', i), printf('store-%07d', i % 1000 + 1), printf('B0%08d', i), 'SKU-' || i,
         '商品 ' || i || ' Wireless Earbuds, Bluetooth 5.3', 19.99 + i % 50, 'USD', i % 500, i % 1000, 1000 + i,
         4.5, 0.031, 0.22, 5.5, i % 2, 'good' FROM n;
PRAGMA wal_checkpoint(TRUNCATE);
SQL
}

# "elapsed_s max_rss_kb output_bytes" of one command line.
measure() {
  local out="$work/out" t="$work/time"
  /usr/bin/time -f '%e %M' -o "$t" "$@" >"$out"
  echo "$(cat "$t") $(stat -c %s "$out")"
}

stats() {  # numbers on stdin -> "median (min–max)"
  sort -g | awk '{v[NR]=$1} END {printf "%.2f (%.2f–%.2f)", v[int((NR+1)/2)], v[1], v[NR]}'
}
median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

echo "runs: $runs interleaved; $(date -u +%FT%TZ); $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
for n in "${sizes[@]}"; do
  dir="$work/n$n"
  mkdir -p "$dir"
  generate "$dir" "$n"
  for cmd in dashboard_summary store_overview list_products; do
    : >"$work/p" && : >"$work/r"
    for ((i = 0; i < runs; i++)); do
      if ((i % 2)); then
        measure sqlite3 -json "$dir/app.db" "${reference_sql[$cmd]}" >>"$work/r"
        measure "$vlcall" --data-dir "$dir" "$cmd" >>"$work/p"
      else
        measure "$vlcall" --data-dir "$dir" "$cmd" >>"$work/p"
        measure sqlite3 -json "$dir/app.db" "${reference_sql[$cmd]}" >>"$work/r"
      fi
    done
    pt=$(cut -d' ' -f1 "$work/p" | median); rt=$(cut -d' ' -f1 "$work/r" | median)
    pm=$(cut -d' ' -f2 "$work/p" | median); rm_=$(cut -d' ' -f2 "$work/r" | median)
    bytes=$(cut -d' ' -f3 "$work/p" | median)
    ratios=$(paste -d' ' "$work/p" "$work/r" | awk '{ if ($4 > 0) print $1 / $4; else print 0 }' | stats)
    printf '%-18s N=%-8s time (s): program %s / reference %s / ratio %.2f (per run %s)\n' \
      "$cmd" "$n" "$(cut -d' ' -f1 "$work/p" | stats)" "$(cut -d' ' -f1 "$work/r" | stats)" \
      "$(awk -v a="$pt" -v b="$rt" 'BEGIN { print (b > 0 ? a / b : 0) }')" "$ratios"
    printf '%-18s N=%-8s peak RSS (MB): program %s / reference %s / ratio %.2f; answer %.1f MB; goal 2 x answer + 64 MB = %.1f MB\n' \
      "$cmd" "$n" "$(awk -v k="$pm" 'BEGIN { printf "%.1f", k / 1024 }')" "$(awk -v k="$rm_" 'BEGIN { printf "%.1f", k / 1024 }')" \
      "$(awk -v a="$pm" -v b="$rm_" 'BEGIN { print a / b }')" "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')" \
      "$(awk -v b="$bytes" 'BEGIN { print 2 * b / 1048576 + 64 }')"
  done
  rm -rf "$dir"
done
