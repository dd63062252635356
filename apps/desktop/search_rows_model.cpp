/*
 * Serves the rows of a search request to a Qt view and narrows them by typed text. SearchRowsModel
 * reads each text from the request when asked and holds only a check flag per request row, so
 * filtering or sorting in the proxy never moves a check. SearchFilterModel sits on top and matches
 * against the request's texts through cell(), which leaves the check column out of the search.
 */
#include "apps/desktop/search_rows_model.h"

#include "apps/desktop/qt_text.h"

namespace desktop {

// One flag per row, sized here once: the request's rows must not grow or shrink while the model
// lives, since is_checked indexes the flags without a range check.
SearchRowsModel::SearchRowsModel(const vcl::SearchRequest& request, bool checkable, QObject* parent)
    : QAbstractTableModel(parent), request_(&request), checkable_(checkable), checked_(request.rows.size(), 0) {}

int SearchRowsModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a flat table have no children.
  return parent.isValid() ? 0 : static_cast<int>(request_->rows.size());
}

int SearchRowsModel::columnCount(const QModelIndex& parent) const {
  // The shift of view_column doubles as the extra column: 3 request columns give 4 with check
  // boxes, 3 without.
  return parent.isValid() ? 0 : view_column(static_cast<int>(request_->columns.size()));
}

// A row may hold fewer texts than there are columns; the missing ones read as empty.
QString SearchRowsModel::cell(int row, int request_column) const {
  if (row < 0 || request_column < 0) return {};
  const auto r = static_cast<std::size_t>(row);
  const auto c = static_cast<std::size_t>(request_column);
  if (r >= request_->rows.size() || c >= request_->rows[r].size()) return {};
  return qt_text(request_->rows[r][c]);
}

QVariant SearchRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Every cell of a row tells its checked state (assistive technology
  // reads it where the focus is, on the code); the view draws the box in
  // the first column only.
  if (checkable_ && role == Qt::CheckStateRole) return is_checked(index.row()) ? Qt::Checked : Qt::Unchecked;
  // Read after the cell's name, as a screen reader says a check box's.
  if (checkable_ && role == Qt::AccessibleDescriptionRole)
    return is_checked(index.row()) ? QStringLiteral("marcado") : QStringLiteral("não marcado");
  // The box column has no text of its own; for a screen reader it is named after the row's code,
  // as in "Marcar 12".
  if (checkable_ && index.column() == 0) {
    if (role == Qt::AccessibleTextRole) return QStringLiteral("Marcar ") + cell(index.row(), 0);
    return {};
  }
  if (role == Qt::DisplayRole) return cell(index.row(), index.column() - view_column(0));
  return {};
}

bool SearchRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only the box column accepts a change, although every cell of the row reports the state.
  if (!index.isValid() || !checkable_ || index.column() != 0 || role != Qt::CheckStateRole) return false;
  set_checked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
  return true;
}

void SearchRowsModel::set_checked(int row, bool checked) {
  if (!checkable_ || row < 0 || row >= rowCount()) return;
  char& state = checked_[static_cast<std::size_t>(row)];
  // An unchanged state emits nothing, so checking many rows at once signals only those that flip.
  if ((state != 0) == checked) return;
  state = checked ? 1 : 0;
  // The signal spans the whole row because each of its cells answers for the check state.
  emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::CheckStateRole});
}

// Walks the flags by request row, so the result ascends whatever order the view shows.
std::vector<int> SearchRowsModel::checked_rows() const {
  std::vector<int> rows;
  for (std::size_t r = 0; r < checked_.size(); ++r)
    if (checked_[r] != 0) rows.push_back(static_cast<int>(r));
  return rows;
}

Qt::ItemFlags SearchRowsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (checkable_) result |= Qt::ItemIsUserCheckable;
  return result;
}

QVariant SearchRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The column of the boxes shows no title; it is named for the ear.
  if (checkable_ && orientation == Qt::Horizontal && section == 0 && role == Qt::AccessibleTextRole)
    return QStringLiteral("Marcado");
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // With check boxes, section 0 gives -1 here and is turned away by the range test.
  const int column = section - view_column(0);
  if (column < 0 || column >= static_cast<int>(request_->columns.size())) return {};
  return qt_text(request_->columns[static_cast<std::size_t>(column)].title);
}

SearchFilterModel::SearchFilterModel(SearchRowsModel& rows, QObject* parent)
    : QSortFilterProxyModel(parent), rows_(&rows) {
  setSourceModel(&rows);
}

void SearchFilterModel::set_text(const QString& text) {
  // Blanks around the text are dropped, so blanks alone filter nothing.
  text_ = text.trimmed();
  // Has the proxy ask filterAcceptsRow again; until then it would go on showing the matches of the
  // previous text.
  invalidateRowsFilter();
}

bool SearchFilterModel::filterAcceptsRow(int source_row, const QModelIndex& /*source_parent*/) const {
  if (text_.isEmpty()) return true;
  const int columns = rows_->columnCount() - rows_->view_column(0);
  // The text must lie within a single column; a match can't run from one into the next.
  for (int c = 0; c < columns; ++c)
    if (rows_->cell(source_row, c).contains(text_, Qt::CaseInsensitive)) return true;
  return false;
}

}  // namespace desktop
