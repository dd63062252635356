#pragma once
// The host's search lists: a filter box over a table of rows, picking one
// row (the search button) or checking any number of them (PesquisaLista).
// The keyboard does it all: typing filters, Down enters the list, Space
// checks or unchecks the current row, Enter confirms, Esc cancels.
#include <QDialog>

#include <optional>
#include <vector>

#include "host/vcl/front_end.h"

class QLineEdit;
class QModelIndex;
class QPushButton;
class QTableView;

namespace desktop {

class SearchRowsModel;
class SearchFilterModel;

class SearchListDialog : public QDialog {
 public:
  enum class Mode { PickOne, ChooseMany };
  // `request` must outlive the dialog.
  SearchListDialog(const vcl::SearchRequest& request, Mode mode, QWidget* parent);

  QLineEdit& filter_box() const { return *filter_; }
  QTableView& table() const { return *table_; }
  // The request's rows (all of them, whatever the filter shows) and their
  // texts by request column.
  int row_count() const;
  int column_count() const;
  QString cell(int row, int column) const;
  // Where request row `row`, request column `column` is in the view
  // (invalid while the filter hides the row).
  QModelIndex view_index(int row, int column = 0) const;
  // The view's column of request column `column`.
  int view_column(int column) const;

  // PickOne: the current visible row; nullopt when none.
  std::optional<int> picked_row() const;
  // ChooseMany: the checked rows, in request order.
  std::vector<int> checked_rows() const;
  void set_checked(int row, bool checked);
  // "Marcar todos" checks the rows the filter shows; "Limpar" unchecks all.
  void check_visible();
  void clear_checks();
  void apply_filter(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool in_code_order() const;
  void toggle_current();
  // The request row of an index of the view's model.
  int source_row(const QModelIndex& view) const;
  // Tells assistive technology that the row under the focus was checked
  // or unchecked (each of its cells holds the row's state).
  void announce_check(int row);
  // The list took the focus on a row already current: a screen reader is
  // told the focus is on that cell, where its checks are then heard.
  void announce_current_cell();
  // From the rows themselves to the filter, once text is typed.
  void show_filtered();
  void fit_columns(const vcl::SearchRequest& request);

  Mode mode_;
  SearchRowsModel* rows_;
  SearchFilterModel* shown_;
  QLineEdit* filter_;
  QTableView* table_;
  QPushButton* ok_;
  bool filtering_{false};
};

}  // namespace desktop
