#pragma once
// The report designer of the desktop: edits a definition's title, the SQL
// of its queries (showing the parameters each declares) and its columns;
// previews with the screen's current filters; saves the definition or a
// new variant of it under a title the user gives.
#include <QDialog>

#include <filesystem>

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

  // The definition with the edits made so far.
  host::report::ReportDefinition edited() const;
  const std::filesystem::path& definition_path() const { return path_; }

  QLineEdit& title_box() const { return *title_; }
  QListWidget& query_list() const { return *queries_; }
  QListWidget& param_list() const { return *params_; }
  QPlainTextEdit& sql_box() const { return *sql_; }
  QTableWidget& column_table() const { return *columns_; }

  void preview();
  void save();
  void save_as_new_variant();

 private:
  void show_query(int index);
  void keep_query_text();
  void fill_columns();

  host::report::ReportJob* job_;
  DesktopReportFrontEnd* outputs_;
  host::report::ReportDefinition definition_;
  std::filesystem::path path_;
  int current_query_{-1};
  QLineEdit* title_;
  QListWidget* queries_;
  QListWidget* params_;
  QPlainTextEdit* sql_;
  QTableWidget* columns_;
};

}  // namespace desktop
