#pragma once

// Where each keyword came from: every import, its files, and each file's own row for each of
// its keywords with every column the export carried (Metrics.h).
//
//   import(id, imported_at, note, added, updated): one row per import, ids in the order of
//       importing. The row with before = 1 stands for the keywords an inventory held before it
//       kept their sources (its keywords then, with their counts).
//   import_file(id, import_id, name, format, rows, location, language, database, currency):
//       the files of each import, as the report names them.
//   keyword_source(keyword, file_id, count, cpc, ...): one row per keyword and file.
//
// The count a keyword has in the table keyword follows from these: the highest count among the
// files of the newest import that holds it. So an imported keyword replaces the count the
// inventory had, and taking an import back (Imports.h) puts back the counts it replaced.

namespace tarvelo {

extern const char kSourcesSchema[];

} // namespace tarvelo
