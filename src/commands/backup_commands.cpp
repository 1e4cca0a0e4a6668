// Backups, restore, the backup folder setting and CSV export.
#include "commands/modules.h"
#include "services/backup.h"
#include "state/app_state.h"

namespace velstrand::commands {

namespace backup = services::backup;

// Each handler reads its arguments into locals, calls one backup service function and lets answer
// turn the Result into a value or a rejection. No mode is given, so these run on the thread that
// dispatched them.
void register_backup_commands(CommandTable& t) {
  t.add("export_csv", [](const Call& c) {
    // Separate statements fix the order of reading: with both filename and rows bad, the rejection
    // names filename. Inside the argument list of export_csv the order would be unspecified.
    auto filename = c.text("filename");
    auto headers = c.text_list("headers");
    auto rows = c.text_rows("rows");
    return answer(backup::export_csv(c.state().data_dir(), filename, headers, rows));
  });
  t.add("backup_database", [](const Call& c) {
    // An absent name reaches the service as nullopt, not as an empty text.
    auto name = c.opt_text("name");
    return answer(backup::backup_database(c.state(), name));
  });
  t.add("list_backups", [](const Call& c) { return answer(backup::list_backups(c.state())); });
  t.add("db_integrity_check",
        [](const Call& c) { return answer(backup::db_integrity_check(c.state())); });
  t.add("restore_database", [](const Call& c) {
    auto backup_path = c.text("backupPath");
    return answer(backup::restore_database(c.state(), backup_path));
  });
  t.add("delete_backup", [](const Call& c) {
    auto name = c.text("name");
    return answer(backup::delete_backup(c.state(), name));
  });
  t.add("get_backup_dir", [](const Call& c) { return answer(backup::get_backup_dir(c.state())); });
  t.add("set_backup_dir", [](const Call& c) {
    auto dir = c.text("dir");
    return answer(backup::set_backup_dir(c.state(), dir));
  });
  t.add("reset_backup_dir",
        [](const Call& c) { return answer(backup::reset_backup_dir(c.state())); });
}

}  // namespace velstrand::commands
