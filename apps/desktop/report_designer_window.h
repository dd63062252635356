#pragma once
// The report designer of the desktop: a window over the host's designer
// core. It shows a definition's title, the SQL of its queries (with the
// parameters each declares) and its columns; the user's changes go to the
// core, which refuses a broken one with its reason, when the user previews,
// looks at the data, saves or makes a new variant.
#include <QDialog>
#include <QString>

#include <filesystem>
#include <vector>

#include "host/report/report_designer.h"
#include "host/report/report_front_end.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;

namespace desktop {

class DesktopReportFrontEnd;

class ReportDesignerWindow : public QDialog {
 public:
  ReportDesignerWindow(host::report::ReportJob& job, DesktopReportFrontEnd& outputs, QWidget* parent);

  // The definition with the edits accepted so far (apply_edits() takes the
  // widgets' ones).
  const host::report::ReportDefinition& edited() const { return designer_.definition(); }
  const std::filesystem::path& definition_path() const { return designer_.definition_path(); }

  QLineEdit& title_box() const { return *title_; }
  QListWidget& query_list() const { return *queries_; }
  QListWidget& param_list() const { return *params_; }
  QPlainTextEdit& sql_box() const { return *sql_; }
  QTableWidget& column_table() const { return *columns_; }
  QTableWidget& data_table() const { return *data_; }

  // Whether the widgets hold edits not yet saved (to the definition's
  // file or as a new variant).
  bool has_unsaved_edits() const { return unsaved_; }

  // Each throws (inside a user action) when an edit is refused.
  void apply_edits();
  void preview();
  void show_data();
  void save();
  void save_as_new_variant();

 protected:
  void done(int result) override;

 private:
  void show_query(int index);
  void show_title();
  void mark_edited();
  void keep_query_text();
  void fill_from_definition();

  host::report::ReportDesigner designer_;
  bool unsaved_{false};
  bool filling_{false};
  DesktopReportFrontEnd* outputs_;
  // The SQL typed for each query, taken by the core on apply_edits().
  std::vector<QString> sql_texts_;
  int current_query_{-1};
  QLineEdit* title_;
  QListWidget* queries_;
  QListWidget* params_;
  QPlainTextEdit* sql_;
  QTableWidget* columns_;
  QTableWidget* data_;
};

}  // namespace desktop
