#pragma once
// The rows of a search request as a table model, read where the view
// paints them: a list of a hundred thousand services opens as fast as one
// of ten. In a multi-select list the check box has a column of its own, so
// it never takes the room of the code.
#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <vector>

#include "host/vcl/front_end.h"

namespace desktop {

class SearchRowsModel : public QAbstractTableModel {
 public:
  // `request` must outlive the model.
  SearchRowsModel(const vcl::SearchRequest& request, bool checkable, QObject* parent);

  // The column of the request's column `c` (after the check column).
  int view_column(int request_column) const { return request_column + (checkable_ ? 1 : 0); }
  bool checkable() const { return checkable_; }
  bool is_checked(int row) const { return checked_[static_cast<std::size_t>(row)] != 0; }
  void set_checked(int row, bool checked);
  std::vector<int> checked_rows() const;
  // The request's text at a row and request column.
  QString cell(int row, int request_column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const vcl::SearchRequest* request_;
  bool checkable_;
  std::vector<char> checked_;
};

// Shows the rows whose any column holds the filter text, ignoring case.
class SearchFilterModel : public QSortFilterProxyModel {
 public:
  SearchFilterModel(SearchRowsModel& rows, QObject* parent);
  void set_text(const QString& text);

 protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

 private:
  SearchRowsModel* rows_;
  QString text_;
};

}  // namespace desktop
