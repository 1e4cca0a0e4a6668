// Stores, store groups, marketplaces and seller authorisation.
#include "commands/modules.h"
#include "services/store.h"
#include "state/app_state.h"

namespace velstrand::commands {

namespace store = services::store;

void register_store_commands(CommandTable& t) {
  t.add("list_stores", [](const Call& c) {
    // The group is optional here, while get_store and delete_store need an id.
    auto group_id = c.opt_text("groupId");
    return answer(store::query_stores(c.state(), group_id));
  });
  t.add("get_store", [](const Call& c) {
    auto id = c.text("id");
    return answer(store::get_store(c.state(), id));
  });
  t.add("create_store", [](const Call& c) {
    // Creating and updating share StoreInput, so a change to that record affects both commands.
    auto input = c.record<store::StoreInput>();
    return answer(store::create_store(c.state(), input));
  });
  t.add("update_store", [](const Call& c) {
    // The id to update is its own argument, separate from the record. Both are read into locals
    // first, which fixes the order of the reads.
    auto id = c.text("id");
    auto input = c.record<store::StoreInput>();
    return answer(store::update_store(c.state(), id, input));
  });
  t.add("delete_store", [](const Call& c) {
    auto id = c.text("id");
    return answer(store::delete_store(c.state(), id));
  });
  t.add("list_store_groups",
        [](const Call& c) { return answer(store::query_store_groups(c.state())); });
  t.add("create_store_group", [](const Call& c) {
    // Groups follow the pattern of stores: one input type for create and update, with the id given
    // separately when an existing group is changed.
    auto input = c.record<store::StoreGroupInput>();
    return answer(store::create_store_group(c.state(), input));
  });
  t.add("update_store_group", [](const Call& c) {
    auto id = c.text("id");
    auto input = c.record<store::StoreGroupInput>();
    return answer(store::update_store_group(c.state(), id, input));
  });
  t.add("delete_store_group", [](const Call& c) {
    auto id = c.text("id");
    return answer(store::delete_store_group(c.state(), id));
  });
  // Marketplaces can only be listed through this table; no command registered here adds or changes
  // one.
  t.add("list_marketplaces",
        [](const Call& c) { return answer(store::query_marketplaces(c.state())); });
  t.add("add_store_authorization", [](const Call& c) {
    // The authorisation details arrive as a single record, not as separate arguments.
    auto input = c.record<store::AddStoreAuthInput>();
    return answer(store::add_store_authorization(c.state(), input));
  });
}

}  // namespace velstrand::commands
