#include "apps/desktop/search_list_dialog.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "apps/desktop/qt_text.h"
#include "apps/desktop/search_rows_model.h"
#include "apps/desktop/status_line.h"

namespace desktop {

namespace {

// Measuring every text of a long list would cost more than showing it: the
// longest texts of a column (by length) decide its width.
constexpr std::size_t kMeasured = 200;

// Finds the longest size in the column, then measures only texts at most 2 below it: with a
// longest of 20, those of 18 or more, and no more than 200 of them. Rows too short to have the
// column are skipped, and a column without text gives 0.
int widest_text(const vcl::SearchRequest& request, std::size_t column, const QFontMetrics& metrics) {
  std::size_t longest = 0;
  for (const auto& row : request.rows)
    if (column < row.size()) longest = std::max(longest, row[column].size());
  int widest = 0;
  std::size_t measured = 0;
  for (const auto& row : request.rows) {
    // The 2 is added on the left because longest - 2 would wrap around, being unsigned, for a
    // longest of 0 or 1.
    if (column >= row.size() || row[column].size() + 2 < longest) continue;
    widest = std::max(widest, metrics.horizontalAdvance(qt_text(row[column])));
    if (++measured == kMeasured) break;
  }
  return widest;
}

// The cells of the texts: the row's checked state is theirs too (for
// assistive technology) but neither drawn nor toggled there.
class TextCellDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
  }
  bool editorEvent(QEvent* /*event*/, QAbstractItemModel* /*model*/, const QStyleOptionViewItem& /*option*/,
                   const QModelIndex& /*index*/) override {
    // The base class would toggle the check state on a click or Space; refusing the event leaves
    // that to the check column.
    return false;
  }
};

}  // namespace

SearchListDialog::SearchListDialog(const vcl::SearchRequest& request, Mode mode, QWidget* parent)
    : QDialog(parent),
      mode_(mode),
      rows_(new SearchRowsModel(request, mode == Mode::ChooseMany, this)),
      shown_(new SearchFilterModel(*rows_, this)),
      filter_(new QLineEdit(this)),
      table_(new QTableView(this)),
      ok_(nullptr) {
  setObjectName(mode == Mode::PickOne ? QStringLiteral("pickOneDialog") : QStringLiteral("chooseManyDialog"));
  setWindowTitle(qt_text(request.title));
  setModal(true);
  auto* layout = new QVBoxLayout(this);

  filter_->setObjectName(QStringLiteral("filter"));
  filter_->setPlaceholderText(QStringLiteral("Filtrar"));
  filter_->setAccessibleName(QStringLiteral("Filtrar %1").arg(windowTitle()));
  filter_->setClearButtonEnabled(true);
  filter_->installEventFilter(this);
  layout->addWidget(filter_);

  table_->setObjectName(QStringLiteral("rows"));
  table_->setAccessibleName(windowTitle());
  if (mode == Mode::ChooseMany) {
    table_->setItemDelegate(new TextCellDelegate(table_));
    table_->setItemDelegateForColumn(0, new QStyledItemDelegate(table_));
  }
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  table_->setTabKeyNavigation(false);
  table_->verticalHeader()->hide();
  // Every row has the same height: the view never measures the rows.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  // Sized before the model comes: set afterwards, the height would be
  // applied to every row of a long list one by one. Until text is typed the
  // view shows the rows themselves: the filter maps every row when it
  // first serves a view, a cost a list that is never filtered need not pay.
  table_->setModel(rows_);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  table_->installEventFilter(this);
  fit_columns(request);
  for (int row : request.preselected) set_checked(row, true);
  connect(rows_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& top, const QModelIndex& /*bottom*/, const QList<int>& roles) {
            if (QAccessible::isActive() && roles.contains(Qt::CheckStateRole)) announce_check(top.row());
          });
  layout->addWidget(table_);

  if (request.rows.empty()) {
    auto* empty = new QLabel(qt_text(request.empty_text), this);
    empty->setObjectName(QStringLiteral("emptyText"));
    empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(empty);
    table_->hide();
    filter_->hide();
  }

  auto* buttons = new QDialogButtonBox(this);
  if (mode == Mode::ChooseMany && !request.rows.empty()) {
    auto* all = buttons->addButton(QStringLiteral("&Marcar todos"), QDialogButtonBox::ActionRole);
    all->setObjectName(QStringLiteral("checkAll"));
    all->setAutoDefault(false);
    connect(all, &QPushButton::clicked, this, &SearchListDialog::check_visible);
    auto* none = buttons->addButton(QStringLiteral("&Limpar"), QDialogButtonBox::ActionRole);
    none->setObjectName(QStringLiteral("clearChecks"));
    none->setAutoDefault(false);
    connect(none, &QPushButton::clicked, this, &SearchListDialog::clear_checks);
  }
  if (!request.rows.empty()) {
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
  }
  auto* cancel = buttons->addButton(request.rows.empty() ? QStringLiteral("Fechar") : QStringLiteral("Cancelar"),
                                    QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("cancel"));
  cancel->setAutoDefault(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  connect(filter_, &QLineEdit::textChanged, this, &SearchListDialog::apply_filter);
  if (mode == Mode::PickOne) {
    connect(table_, &QTableView::doubleClicked, this, [this] { accept(); });
  }
  // A list to pick one row from (the branches) reads by its code, whatever
  // order the query gave; the long lists to check come sorted already.
  if (mode == Mode::PickOne && !in_code_order()) {
    show_filtered();
    shown_->sort(view_column(0), Qt::AscendingOrder);
  }
  if (rows_->rowCount() > 0) {
    const QAbstractItemModel& view = *table_->model();
    table_->setCurrentIndex(view.index(0, view_column(0)));
  }
  int width = 2 * table_->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 24;
  for (int c = 0; c < rows_->columnCount(); ++c) width += table_->columnWidth(c);
  resize(std::clamp(width, 320, 900), 400);
  filter_->setFocus();
}

void SearchListDialog::fit_columns(const vcl::SearchRequest& request) {
  const QFontMetrics cells(table_->font());
  const QFontMetrics header(table_->horizontalHeader()->font());
  const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 12;
  if (rows_->checkable()) table_->setColumnWidth(0, style()->pixelMetric(QStyle::PM_IndicatorWidth) + padding);
  for (std::size_t c = 0; c < request.columns.size(); ++c) {
    const int text =
        std::max(widest_text(request, c, cells), header.horizontalAdvance(qt_text(request.columns[c].title)) + 8);
    table_->setColumnWidth(view_column(static_cast<int>(c)), text + padding);
  }
}

// Codes compare as text, where "10" comes before "9": a list of 9, 10 counts as unordered. Equal
// neighbours are in order, and so are lists of one row or none.
bool SearchListDialog::in_code_order() const {
  for (int row = 1; row < rows_->rowCount(); ++row)
    if (QString::compare(cell(row - 1, 0), cell(row, 0)) > 0) return false;
  return true;
}

int SearchListDialog::row_count() const { return rows_->rowCount(); }

// Leaves out the check column: one check column and two texts give 3 - 1 = 2.
int SearchListDialog::column_count() const { return rows_->columnCount() - rows_->view_column(0); }

QString SearchListDialog::cell(int row, int column) const { return rows_->cell(row, column); }

int SearchListDialog::view_column(int column) const { return rows_->view_column(column); }

QModelIndex SearchListDialog::view_index(int row, int column) const {
  const QModelIndex source = rows_->index(row, view_column(column));
  return filtering_ ? shown_->mapFromSource(source) : source;
}

// Empty when the table has no current row, as when the list is empty. Otherwise the row is
// translated back, so a sorted or filtered table still gives the number in the unsorted list.
std::optional<int> SearchListDialog::picked_row() const {
  const QModelIndex current = table_->currentIndex();
  if (!current.isValid()) return std::nullopt;
  return source_row(current);
}

// Asked of the full model, so a row checked earlier counts even while the filter hides it.
std::vector<int> SearchListDialog::checked_rows() const { return rows_->checked_rows(); }

void SearchListDialog::set_checked(int row, bool checked) { rows_->set_checked(row, checked); }

void SearchListDialog::announce_check(int row) {
  const QModelIndex current = table_->currentIndex();
  // "Marcar todos" changes many rows at once; what the user hears is the
  // row the focus is on.
  if (!current.isValid() || source_row(current) != row) return;
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(table_);
  QAccessibleTableInterface* cells = table != nullptr ? table->tableInterface() : nullptr;
  if (cells == nullptr) return;
  QAccessible::State changed;
  changed.checked = true;
  for (int column = 0; column < cells->columnCount(); ++column) {
    if (QAccessibleInterface* cell = cells->cellAt(current.row(), column)) {
      QAccessibleStateChangeEvent event(cell, changed);
      QAccessible::updateAccessibility(&event);
    }
  }
  // A screen reader speaks a cell's new checked state only when the cell's
  // action is named as it expects ("toggle"), which Qt's is not ("Toggle"):
  // the state is said in so many words as well.
  announce(*this, rows_->is_checked(row) ? QStringLiteral("marcado") : QStringLiteral("não marcado"));
}

void SearchListDialog::announce_current_cell() {
  const QModelIndex current = table_->currentIndex();
  if (!current.isValid() || !QAccessible::isActive()) return;
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(table_);
  QAccessibleTableInterface* cells = table != nullptr ? table->tableInterface() : nullptr;
  QAccessibleInterface* cell = cells != nullptr ? cells->cellAt(current.row(), current.column()) : nullptr;
  if (cell == nullptr) return;
  QAccessibleEvent event(cell, QAccessible::Focus);
  QAccessible::updateAccessibility(&event);
}

// Goes through the table's model, so a filter that leaves 7 of 100 rows checks those 7 and keeps
// the earlier checks of the others. clear_checks() by contrast clears all 100.
void SearchListDialog::check_visible() {
  const QAbstractItemModel& view = *table_->model();
  for (int r = 0; r < view.rowCount(); ++r) set_checked(source_row(view.index(r, 0)), true);
}

void SearchListDialog::clear_checks() {
  for (int r = 0; r < rows_->rowCount(); ++r) set_checked(r, false);
}

void SearchListDialog::apply_filter(const QString& text) {
  // The text is set before the filter model first serves the table, so its first mapping already
  // uses it.
  shown_->set_text(text);
  if (!filtering_) show_filtered();
  const bool any = shown_->rowCount() > 0;
  // When the current row was filtered out, the first match takes over, so Enter has a row to
  // accept.
  if (any && !table_->currentIndex().isValid()) table_->setCurrentIndex(shown_->index(0, view_column(0)));
  // Picking needs a visible row. When checking several, OK stays enabled, since rows checked
  // earlier still count.
  if (mode_ == Mode::PickOne && ok_ != nullptr) ok_->setEnabled(any);
}

// The index must come from the model the table shows now; filtering_ tells which one that is.
int SearchListDialog::source_row(const QModelIndex& view) const {
  return filtering_ ? shown_->mapToSource(view).row() : view.row();
}

void SearchListDialog::show_filtered() {
  // A new model resets the columns' widths and the current row: both are
  // carried over.
  const int current = table_->currentIndex().isValid() ? source_row(table_->currentIndex()) : -1;
  const int current_column = table_->currentIndex().column();
  std::vector<int> widths;
  for (int c = 0; c < rows_->columnCount(); ++c) widths.push_back(table_->columnWidth(c));
  filtering_ = true;
  table_->setModel(shown_);
  for (int c = 0; c < static_cast<int>(widths.size()); ++c)
    table_->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
  if (current >= 0) table_->setCurrentIndex(shown_->mapFromSource(rows_->index(current, current_column)));
}

void SearchListDialog::toggle_current() {
  const QModelIndex current = table_->currentIndex();
  if (mode_ != Mode::ChooseMany || !current.isValid()) return;
  const int row = source_row(current);
  // The check is read and written by source row, so Space works from whichever column is current.
  set_checked(row, !rows_->is_checked(row));
}

bool SearchListDialog::eventFilter(QObject* watched, QEvent* event) {
  // Qt tells a screen reader of the current cell only when the current
  // row changes while the list has the focus: entered on the row already
  // current, the reader stays on the table and a check there is silent.
  if (watched == table_ && event->type() == QEvent::FocusIn) {
    QTimer::singleShot(0, this, &SearchListDialog::announce_current_cell);
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == table_ && key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
      toggle_current();
      return true;
    }
    // From the filter the arrows go on into the list.
    if (watched == filter_ && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up ||
                               key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp)) {
      table_->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace desktop
