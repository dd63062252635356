#include "sample_database_builder.h"

#include <stdexcept>
#include <string>

#include "pending_file.h"
#include "sqlite_database.h"
#include "text_file.h"

namespace vmq::data {

void build_sample_database(const std::filesystem::path& out, const std::vector<std::filesystem::path>& scripts) {
  PendingFile file(out);
  SqliteDatabase db(file.temporary_path().string());
  db.execute("PRAGMA foreign_keys = ON; BEGIN;");
  for (const auto& script : scripts) db.execute(read_text_file(script), script.string());
  // Immediate checks catch a bad insert; this also catches a script that
  // switched them off on its way.
  {
    auto orphans = db.prepare("PRAGMA foreign_key_check");
    if (orphans.step()) {
      throw std::runtime_error("row " + orphans.column_text(1) + " of " + orphans.column_text(0) +
                               " refers to a missing row of " + orphans.column_text(2));
    }
  }
  db.execute("COMMIT;");
  db.close();
  file.commit();
}

}  // namespace vmq::data
