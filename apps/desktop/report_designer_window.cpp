/*
 * Shows one report definition in widgets and hands the user's edits to the designer core when an
 * action needs them. Typed text stays in the widgets, and the SQL of queries not on screen in
 * sql_texts_, until apply_edits() passes it on; preview, data, save and new variant each start
 * with that call, so they work on what is typed. A refused edit throws, and the button's
 * run_user_action() shows the reason. Two flags are shared throughout: filling_ marks changes the
 * window itself makes to its widgets, and unsaved_ makes done() ask before closing.
 */
#include "apps/desktop/report_designer_window.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

#include "apps/desktop/column_format_names.h"
#include "apps/desktop/desktop_report_front_end.h"
#include "apps/desktop/fixed_pitch_font.h"
#include "apps/desktop/qt_text.h"
#include "apps/desktop/user_actions.h"
#include "apps/desktop/window_placement.h"
#include "host/report/engine/report_definition.h"
#include "host/report/engine/report_error.h"

namespace desktop {

namespace {

const QString kPlacement = QStringLiteral("editor");

// String leaves the switch and shares the final return with a value outside the enum. With no
// default case, a compiler can warn when a new ParamType is not handled here.
QString type_name(host::report::ParamType type) {
  switch (type) {
    case host::report::ParamType::DateTime:
      return QStringLiteral("data");
    case host::report::ParamType::Float:
      return QStringLiteral("número");
    case host::report::ParamType::String:
      break;
  }
  return QStringLiteral("texto");
}

// Positions in the column table. They must keep the order of the header labels and match the
// column count set in the constructor, since filling and reading the table both go through them.
enum ColumnField { kField, kTitle, kWidth, kFormat };

// Up to this many rows of a query are shown under "Dados".
constexpr std::size_t kDataRows = 200;

QTableWidgetItem* read_only_item(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  // The field name ties a row to its column in the definition, so the user may read it but not
  // change it; title, width and format stay editable.
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

// A cell that never received an item has a null pointer and reads as empty. Blanks around the text
// are dropped, so " 12,5 " is read as "12,5".
QString cell_text(const QTableWidget& table, int row, int column) {
  const auto* item = table.item(row, column);
  return item == nullptr ? QString{} : item->text().trimmed();
}

// A label that names its field for assistive technology as well: the
// label relation and the field's own name.
QLabel* label_for(const QString& text, QWidget& field) {
  auto* label = new QLabel(text, field.parentWidget());
  label->setBuddy(&field);
  field.setAccessibleName(text);
  return label;
}

}  // namespace

// Keeps the address of outputs for later previews, so the front end must outlive the window. The
// child widgets are created with the dialog as parent, and the layouts move them to their final
// parents.
ReportDesignerWindow::ReportDesignerWindow(host::report::ReportJob& job, DesktopReportFrontEnd& outputs,
                                           QWidget* parent)
    : QDialog(parent),
      designer_(job),
      outputs_(&outputs),
      title_(new QLineEdit(this)),
      queries_(new QListWidget(this)),
      params_(new QListWidget(this)),
      sql_(new QPlainTextEdit(this)),
      columns_(new QTableWidget(this)),
      data_(new QTableWidget(this)) {
  setObjectName(QStringLiteral("reportDesigner"));

  // Everything but the buttons scrolls, so the buttons stay in sight on
  // the smallest screen, whatever the content's least size.
  auto* outer = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("designerArea"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* form = new QFormLayout;
  title_->setObjectName(QStringLiteral("title"));
  form->addRow(QStringLiteral("Título"), title_);
  layout->addLayout(form);

  auto* split = new QSplitter(Qt::Horizontal, content);
  auto* left = new QWidget(split);
  auto* left_layout = new QVBoxLayout(left);
  left_layout->setContentsMargins(0, 0, 0, 0);
  left_layout->addWidget(label_for(QStringLiteral("Consultas"), *queries_));
  queries_->setObjectName(QStringLiteral("queries"));
  left_layout->addWidget(queries_);
  left_layout->addWidget(label_for(QStringLiteral("Parâmetros declarados"), *params_));
  params_->setObjectName(QStringLiteral("params"));
  left_layout->addWidget(params_);
  auto* right = new QWidget(split);
  auto* right_layout = new QVBoxLayout(right);
  right_layout->setContentsMargins(0, 0, 0, 0);
  right_layout->addWidget(label_for(QStringLiteral("SQL"), *sql_));
  sql_->setObjectName(QStringLiteral("sql"));
  // Long statements wrap at the window's edge; columns of SQL line up.
  sql_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  sql_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  sql_->setFont(fixed_pitch_font());
  right_layout->addWidget(sql_);
  // Only the right pane has a stretch factor, so extra width goes mostly to the SQL box and not to
  // the two lists.
  split->setStretchFactor(1, 3);
  layout->addWidget(split, 3);

  layout->addWidget(label_for(QStringLiteral("Colunas"), *columns_));
  columns_->setObjectName(QStringLiteral("columns"));
  columns_->setColumnCount(4);
  columns_->setHorizontalHeaderLabels(
      {QStringLiteral("Campo"), QStringLiteral("Título"), QStringLiteral("Largura (mm)"), QStringLiteral("Formato")});
  columns_->horizontalHeader()->setStretchLastSection(true);
  columns_->setItemDelegateForColumn(kFormat, new FormatDelegate(columns_));
  layout->addWidget(columns_, 2);

  layout->addWidget(label_for(QStringLiteral("Dados (com os filtros da tela)"), *data_));
  data_->setObjectName(QStringLiteral("data"));
  data_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(data_, 2);

  auto* buttons = new QDialogButtonBox(this);
  auto* data_button = buttons->addButton(QStringLiteral("&Dados"), QDialogButtonBox::ActionRole);
  data_button->setObjectName(QStringLiteral("showData"));
  auto* preview_button = buttons->addButton(QStringLiteral("&Visualizar"), QDialogButtonBox::ActionRole);
  preview_button->setObjectName(QStringLiteral("preview"));
  auto* save_button = buttons->addButton(QStringLiteral("&Salvar"), QDialogButtonBox::ActionRole);
  save_button->setObjectName(QStringLiteral("save"));
  auto* variant_button = buttons->addButton(QStringLiteral("&Novo relatório..."), QDialogButtonBox::ActionRole);
  variant_button->setObjectName(QStringLiteral("newVariant"));
  auto* close_button = buttons->addButton(QStringLiteral("&Fechar"), QDialogButtonBox::RejectRole);
  close_button->setObjectName(QStringLiteral("close"));
  outer->addWidget(buttons);

  // Each button is a user action of its own: its errors are shown and the
  // designer stays open with the user's text as typed.
  connect(data_button, &QPushButton::clicked, this, [this] { run_user_action([this] { show_data(); }); });
  connect(preview_button, &QPushButton::clicked, this, [this] { run_user_action([this] { preview(); }); });
  connect(save_button, &QPushButton::clicked, this, [this] { run_user_action([this] { save(); }); });
  connect(variant_button, &QPushButton::clicked, this, [this] { run_user_action([this] { save_as_new_variant(); }); });
  // The Fechar button, Escape and the title bar's close button all reach reject() and from there
  // done(), so the question about unsaved edits is asked in one place.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(queries_, &QListWidget::currentRowChanged, this, [this](int row) { show_query(row); });
  // textEdited fires for typing only, not for setText(). The SQL box and the column table also
  // signal changes made by code, and for those mark_edited() depends on filling_.
  connect(title_, &QLineEdit::textEdited, this, &ReportDesignerWindow::mark_edited);
  connect(sql_, &QPlainTextEdit::textChanged, this, &ReportDesignerWindow::mark_edited);
  connect(columns_, &QTableWidget::itemChanged, this, &ReportDesignerWindow::mark_edited);
  // Runs after the connections, so the change signals raised while filling do reach mark_edited();
  // filling_ keeps them from marking a freshly opened report as edited.
  fill_from_definition();
  place_window(*this, kPlacement, QSize(860, 680), parent);
}

void ReportDesignerWindow::mark_edited() {
  // Must stay the slot for the edit signals: setting unsaved_ directly would count the window's
  // own filling, or a mere switch to another query, as an edit.
  if (!filling_) unsaved_ = true;
}

// The title bar names what is edited as the user knows it: its title.
void ReportDesignerWindow::show_title() {
  // The title comes from the core, not from the box, so the title bar does not follow each
  // keystroke; save() and save_as_new_variant() call this again once the core has the new title.
  setWindowTitle(QStringLiteral("Editor de relatório - %1").arg(qt_text(designer_.definition().title)));
}

// Closing with edits not saved asks first: save, discard or go on editing.
void ReportDesignerWindow::done(int result) {
  if (unsaved_) {
    QMessageBox ask(QMessageBox::Question, QStringLiteral("Editor de relatório"),
                    QStringLiteral("O relatório tem alterações não salvas. Deseja salvá-las?"), QMessageBox::NoButton,
                    this);
    ask.setObjectName(QStringLiteral("unsavedEdits"));
    auto* save_button = ask.addButton(QStringLiteral("&Salvar"), QMessageBox::AcceptRole);
    auto* discard_button = ask.addButton(QStringLiteral("&Descartar"), QMessageBox::DestructiveRole);
    ask.addButton(QStringLiteral("&Cancelar"), QMessageBox::RejectRole);
    ask.setDefaultButton(save_button);
    ask.exec();
    if (ask.clickedButton() == save_button) {
      // A refused edit keeps the designer open, its reason shown.
      if (!run_user_action([this] { save(); })) return;
    } else if (ask.clickedButton() != discard_button) {
      // Cancelar, or closing the question with Escape, ends here before QDialog::done(), so the
      // designer stays open with its edits.
      return;
    }
    // Cleared after a discard too, so that a second call of done() does not ask again.
    unsaved_ = false;
  }
  keep_placement(*this, kPlacement);
  QDialog::done(result);
}

// Loads the widgets from the core's definition, replacing what they held. filling_ stays true for
// the whole run because setting table items and SQL text raises the same signals as typing.
void ReportDesignerWindow::fill_from_definition() {
  const auto& definition = designer_.definition();
  filling_ = true;
  show_title();
  title_->setText(qt_text(definition.title));
  // No query is current while the texts are rebuilt. Otherwise keep_query_text(), called first by
  // show_query(), would write the old content of the SQL box over the newly loaded text.
  current_query_ = -1;
  sql_texts_.clear();
  // One text per query, in the definition's order: the list row, current_query_ and the core's
  // query index are the same number, and apply_edits() relies on that.
  for (std::size_t i = 0; i < definition.queries.size(); ++i) sql_texts_.push_back(qt_text(designer_.query_sql(i)));
  {
    // Clearing and refilling the list can change its current row, which would call show_query() on
    // a half-filled list. The block ends before the first query is selected below.
    const QSignalBlocker quiet(queries_);
    queries_->clear();
    for (const auto& query : definition.queries)
      queries_->addItem(qt_text(query.name) + (query.main ? QStringLiteral(" (principal)") : QString{}));
  }
  columns_->setRowCount(static_cast<int>(definition.columns.size()));
  for (std::size_t i = 0; i < definition.columns.size(); ++i) {
    const auto& column = definition.columns[i];
    const int row = static_cast<int>(i);
    columns_->setItem(row, kField, read_only_item(qt_text(column.field)));
    columns_->setItem(row, kTitle, new QTableWidgetItem(qt_text(column.title)));
    columns_->setItem(row, kWidth, new QTableWidgetItem(QString::number(column.width)));
    columns_->setItem(row, kFormat, new QTableWidgetItem(format_label(column.format)));
  }
  if (!definition.queries.empty()) {
    queries_->setCurrentRow(0);
    // Called directly as well, because the list emits no signal when row 0 is already current. A
    // repeated call stores the text just shown and shows it again.
    show_query(0);
  }
  filling_ = false;
}

// Copies the SQL box back into the slot of the query it shows. Without a current query (-1), or
// with an index beyond the list, it does nothing.
void ReportDesignerWindow::keep_query_text() {
  if (current_query_ < 0 || current_query_ >= static_cast<int>(sql_texts_.size())) return;
  sql_texts_[static_cast<std::size_t>(current_query_)] = sql_->toPlainText();
}

void ReportDesignerWindow::show_query(int index) {
  // Must come before current_query_ changes: going from row 0 to row 1, the box still holds the
  // text of query 0, which has to land in slot 0.
  keep_query_text();
  current_query_ = index;
  params_->clear();
  // The earlier value is put back instead of false, because fill_from_definition() calls this
  // method while its own filling is still under way.
  const bool was_filling = filling_;
  filling_ = true;
  sql_->clear();
  const auto& queries = designer_.queries();
  // The list reports row -1 when nothing is selected; the parameters and the SQL box then stay
  // empty.
  if (index < 0 || index >= static_cast<int>(queries.size())) {
    filling_ = was_filling;
    return;
  }
  for (const auto& param : queries[static_cast<std::size_t>(index)].params)
    params_->addItem(QStringLiteral("%1 (%2)").arg(qt_text(param.name), type_name(param.type)));
  sql_->setPlainText(sql_texts_[static_cast<std::size_t>(index)]);
  filling_ = was_filling;
}

// Passes the widgets' content to the core in a fixed order: title, SQL, columns. It stops at the
// first refusal by throwing, and what was accepted before that point stays in the core; the
// widgets keep the typed text, so the user can correct it and try again.
void ReportDesignerWindow::apply_edits() {
  keep_query_text();
  designer_.set_title(model_text(title_->text()));
  for (std::size_t i = 0; i < sql_texts_.size(); ++i) {
    const std::string typed = model_text(sql_texts_[i]);
    // SQL equal to the core's is not handed over again, so a query the user left alone is not set
    // anew.
    if (typed != designer_.query_sql(i)) designer_.set_query_sql(i, typed);
  }
  const auto& columns = designer_.definition().columns;
  for (int row = 0; row < columns_->rowCount() && row < static_cast<int>(columns.size()); ++row) {
    const auto& column = columns[static_cast<std::size_t>(row)];
    // The width of 0.0 is a placeholder and the format is the present one; both are replaced from
    // the cells before the edit reaches the core.
    host::report::ColumnEdit edit{model_text(cell_text(*columns_, row, kTitle)), 0.0, column.format};
    QString width = cell_text(*columns_, row, kWidth);
    width.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    edit.width = width.toDouble(&ok);
    // Written as "not greater than zero" so that NaN is refused along with 0 and negative widths;
    // an empty cell already fails through ok.
    if (!ok || !(edit.width > 0))
      throw host::report::ReportError("A largura da coluna '" + column.field +
                                      "' deve ser um número de milímetros maior que zero.");
    const QString format = cell_text(*columns_, row, kFormat);
    const auto parsed = format_from_label(format);
    if (!parsed)
      throw host::report::ReportError("Formato '" + model_text(format) + "' desconhecido na coluna '" + column.field +
                                      "' (use " + model_text(format_labels().join(QStringLiteral(", "))) + ").");
    edit.format = *parsed;
    designer_.set_column(static_cast<std::size_t>(row), edit);
  }
}

void ReportDesignerWindow::preview() {
  apply_edits();
  designer_.preview(*outputs_);
}

void ReportDesignerWindow::show_data() {
  apply_edits();
  // Fetched before the grid is cleared, so if this throws the previous data stay on view.
  const auto previews = designer_.preview_data(kDataRows);
  data_->clear();
  // clear() removes the items and headers but keeps the table's size, so both counts are set to
  // zero. If there is no result to show, the grid is left empty.
  data_->setRowCount(0);
  data_->setColumnCount(0);
  // The result shown is that of the query selected in the list, or the first when none is
  // selected.
  const std::size_t shown = current_query_ >= 0 ? static_cast<std::size_t>(current_query_) : 0;
  if (shown >= previews.size()) return;
  const auto& preview = previews[shown];
  data_->setColumnCount(static_cast<int>(preview.columns.size()));
  QStringList headers;
  for (const auto& name : preview.columns) headers << qt_text(name);
  data_->setHorizontalHeaderLabels(headers);
  data_->setRowCount(static_cast<int>(preview.rows.size()));
  for (std::size_t r = 0; r < preview.rows.size(); ++r)
    for (std::size_t c = 0; c < preview.rows[r].size(); ++c)
      data_->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(qt_text(preview.rows[r][c])));
  // Tells the user when the grid holds a part of the result: with 1234 rows in total and the limit
  // of 200, a Brazilian locale shows "200 de 1.234 linhas".
  data_->setToolTip(QStringLiteral("%1 de %2 linhas")
                        .arg(QLocale().toString(static_cast<qlonglong>(preview.rows.size())),
                             QLocale().toString(static_cast<qlonglong>(preview.total_rows))));
}

void ReportDesignerWindow::save() {
  apply_edits();
  designer_.save();
  // Reached only if neither applying nor saving threw, so after a failure the window still counts
  // its edits as unsaved.
  unsaved_ = false;
  show_title();
}

void ReportDesignerWindow::save_as_new_variant() {
  apply_edits();
  // When no variant is made the edits are already in the core but not saved, so unsaved_ and the
  // title bar stay as they were.
  if (designer_.new_variant()) {
    // From here on the window edits the new variant.
    unsaved_ = false;
    show_title();
    const bool was_filling = std::exchange(filling_, true);
    title_->setText(qt_text(designer_.definition().title));
    filling_ = was_filling;
  }
}

}  // namespace desktop
