#include "apps/desktop/search_list_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "apps/desktop/qt_text.h"

namespace desktop {

SearchListDialog::SearchListDialog(const vcl::SearchRequest& request, Mode mode, QWidget* parent)
    : QDialog(parent),
      mode_(mode),
      filter_(new QLineEdit(this)),
      table_(new QTableWidget(this)),
      ok_(nullptr) {
  setObjectName(mode == Mode::PickOne ? QStringLiteral("pickOneDialog") : QStringLiteral("chooseManyDialog"));
  setWindowTitle(qt_text(request.title));
  setModal(true);
  auto* layout = new QVBoxLayout(this);

  filter_->setObjectName(QStringLiteral("filter"));
  filter_->setPlaceholderText(QStringLiteral("Filtrar"));
  filter_->setClearButtonEnabled(true);
  layout->addWidget(filter_);

  table_->setObjectName(QStringLiteral("rows"));
  table_->setColumnCount(static_cast<int>(request.columns.size()));
  table_->setRowCount(static_cast<int>(request.rows.size()));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  QStringList titles;
  const int char_width = fontMetrics().averageCharWidth();
  for (std::size_t c = 0; c < request.columns.size(); ++c) {
    titles << qt_text(request.columns[c].title);
    table_->setColumnWidth(static_cast<int>(c), (request.columns[c].display_width + 2) * char_width);
  }
  table_->setHorizontalHeaderLabels(titles);
  for (std::size_t r = 0; r < request.rows.size(); ++r) {
    for (std::size_t c = 0; c < request.rows[r].size() && c < request.columns.size(); ++c) {
      auto* item = new QTableWidgetItem(qt_text(request.rows[r][c]));
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      if (c == 0 && mode == Mode::ChooseMany) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
      }
      table_->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  }
  for (int row : request.preselected) set_checked(row, true);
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
    auto* all = buttons->addButton(QStringLiteral("Marcar todos"), QDialogButtonBox::ActionRole);
    all->setObjectName(QStringLiteral("checkAll"));
    connect(all, &QPushButton::clicked, this, &SearchListDialog::check_visible);
    auto* none = buttons->addButton(QStringLiteral("Limpar"), QDialogButtonBox::ActionRole);
    none->setObjectName(QStringLiteral("clearChecks"));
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
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  connect(filter_, &QLineEdit::textChanged, this, &SearchListDialog::apply_filter);
  if (mode == Mode::PickOne) {
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    if (table_->rowCount() > 0) table_->selectRow(0);
  }
  int width = 40;
  for (int c = 0; c < table_->columnCount(); ++c) width += table_->columnWidth(c);
  resize(std::clamp(width, 320, 720), 360);
  filter_->setFocus();
}

std::optional<int> SearchListDialog::picked_row() const {
  const int row = table_->currentRow();
  if (row < 0 || table_->isRowHidden(row)) return std::nullopt;
  return request_row(row);
}

std::vector<int> SearchListDialog::checked_rows() const {
  std::vector<int> rows;
  for (int r = 0; r < table_->rowCount(); ++r) {
    const QTableWidgetItem* item = table_->item(r, 0);
    if (item != nullptr && item->checkState() == Qt::Checked) rows.push_back(request_row(r));
  }
  return rows;
}

void SearchListDialog::set_checked(int row, bool checked) {
  if (QTableWidgetItem* item = table_->item(row, 0); item != nullptr && mode_ == Mode::ChooseMany)
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void SearchListDialog::check_visible() {
  for (int r = 0; r < table_->rowCount(); ++r)
    if (!table_->isRowHidden(r)) set_checked(r, true);
}

void SearchListDialog::clear_checks() {
  for (int r = 0; r < table_->rowCount(); ++r) set_checked(r, false);
}

void SearchListDialog::apply_filter(const QString& text) {
  const QString wanted = text.trimmed();
  int first_visible = -1;
  for (int r = 0; r < table_->rowCount(); ++r) {
    bool shown = wanted.isEmpty();
    for (int c = 0; !shown && c < table_->columnCount(); ++c) {
      const QTableWidgetItem* item = table_->item(r, c);
      shown = item != nullptr && item->text().contains(wanted, Qt::CaseInsensitive);
    }
    table_->setRowHidden(r, !shown);
    if (shown && first_visible < 0) first_visible = r;
  }
  if (mode_ == Mode::PickOne) {
    if (first_visible >= 0 && (table_->currentRow() < 0 || table_->isRowHidden(table_->currentRow())))
      table_->selectRow(first_visible);
    if (ok_ != nullptr) ok_->setEnabled(first_visible >= 0);
  }
}

}  // namespace desktop
