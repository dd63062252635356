#pragma once
// The host's search lists: a filter box over a table of rows, picking one
// row (the search button) or checking any number of them (PesquisaLista).
#include <QDialog>

#include <optional>
#include <vector>

#include "host/vcl/front_end.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace desktop {

class SearchListDialog : public QDialog {
 public:
  enum class Mode { PickOne, ChooseMany };
  SearchListDialog(const vcl::SearchRequest& request, Mode mode, QWidget* parent);

  QLineEdit& filter_box() const { return *filter_; }
  QTableWidget& table() const { return *table_; }
  // The request's row shown in table row `table_row` (rows keep their
  // request order; filtering only hides them).
  int request_row(int table_row) const { return table_row; }

  // PickOne: the current visible row; nullopt when none.
  std::optional<int> picked_row() const;
  // ChooseMany: the checked rows, in request order.
  std::vector<int> checked_rows() const;
  void set_checked(int row, bool checked);
  // "Marcar todos" checks the rows the filter shows; "Limpar" unchecks all.
  void check_visible();
  void clear_checks();
  void apply_filter(const QString& text);

 private:
  Mode mode_;
  QLineEdit* filter_;
  QTableWidget* table_;
  QPushButton* ok_;
};

}  // namespace desktop
