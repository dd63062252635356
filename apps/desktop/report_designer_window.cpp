#include "apps/desktop/report_designer_window.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "apps/desktop/desktop_report_front_end.h"
#include "apps/desktop/qt_text.h"
#include "apps/desktop/user_actions.h"
#include "host/report/engine/definition_files.h"
#include "host/report/engine/report_definition.h"
#include "host/report/frm_dados_ger_rel.h"
#include "host/vcl/forms.h"

namespace desktop {

namespace {

QString type_name(host::report::ParamType type) {
  switch (type) {
    case host::report::ParamType::DateTime: return QStringLiteral("data");
    case host::report::ParamType::Float: return QStringLiteral("número");
    case host::report::ParamType::String: break;
  }
  return QStringLiteral("texto");
}

enum ColumnField { kField, kTitle, kWidth };

}  // namespace

ReportDesignerWindow::ReportDesignerWindow(host::report::ReportJob& job, DesktopReportFrontEnd& outputs,
                                           QWidget* parent)
    : QDialog(parent),
      job_(&job),
      outputs_(&outputs),
      definition_(job.definition()),
      path_(job.definition_path()),
      title_(new QLineEdit(this)),
      queries_(new QListWidget(this)),
      params_(new QListWidget(this)),
      sql_(new QPlainTextEdit(this)),
      columns_(new QTableWidget(this)) {
  setObjectName(QStringLiteral("reportDesigner"));
  setWindowTitle(QStringLiteral("Editor de relatório - %1").arg(qt_text(definition_.code)));
  resize(820, 600);

  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  title_->setObjectName(QStringLiteral("title"));
  title_->setText(qt_text(definition_.title));
  form->addRow(QStringLiteral("Título"), title_);
  layout->addLayout(form);

  auto* split = new QSplitter(Qt::Horizontal, this);
  auto* left = new QWidget(split);
  auto* left_layout = new QVBoxLayout(left);
  left_layout->setContentsMargins(0, 0, 0, 0);
  left_layout->addWidget(new QLabel(QStringLiteral("Consultas"), left));
  queries_->setObjectName(QStringLiteral("queries"));
  for (const auto& query : definition_.queries)
    queries_->addItem(qt_text(query.name) + (query.main ? QStringLiteral(" (principal)") : QString{}));
  left_layout->addWidget(queries_);
  left_layout->addWidget(new QLabel(QStringLiteral("Parâmetros declarados"), left));
  params_->setObjectName(QStringLiteral("params"));
  left_layout->addWidget(params_);
  auto* right = new QWidget(split);
  auto* right_layout = new QVBoxLayout(right);
  right_layout->setContentsMargins(0, 0, 0, 0);
  right_layout->addWidget(new QLabel(QStringLiteral("SQL"), right));
  sql_->setObjectName(QStringLiteral("sql"));
  sql_->setLineWrapMode(QPlainTextEdit::NoWrap);
  sql_->setFont(QFont(QStringLiteral("Monospace")));
  right_layout->addWidget(sql_);
  split->setStretchFactor(1, 3);
  layout->addWidget(split, 3);

  layout->addWidget(new QLabel(QStringLiteral("Colunas"), this));
  columns_->setObjectName(QStringLiteral("columns"));
  columns_->setColumnCount(3);
  columns_->setHorizontalHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Título"), QStringLiteral("Largura (mm)")});
  columns_->horizontalHeader()->setStretchLastSection(true);
  fill_columns();
  layout->addWidget(columns_, 2);

  auto* buttons = new QDialogButtonBox(this);
  auto* preview_button = buttons->addButton(QStringLiteral("Visualizar"), QDialogButtonBox::ActionRole);
  preview_button->setObjectName(QStringLiteral("preview"));
  auto* save_button = buttons->addButton(QStringLiteral("Salvar"), QDialogButtonBox::ActionRole);
  save_button->setObjectName(QStringLiteral("save"));
  auto* variant_button = buttons->addButton(QStringLiteral("Novo relatório..."), QDialogButtonBox::ActionRole);
  variant_button->setObjectName(QStringLiteral("newVariant"));
  auto* close_button = buttons->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
  close_button->setObjectName(QStringLiteral("close"));
  layout->addWidget(buttons);

  // Each button is a user action of its own: its errors are shown and the
  // designer stays open.
  connect(preview_button, &QPushButton::clicked, this, [this] { run_user_action([this] { preview(); }); });
  connect(save_button, &QPushButton::clicked, this, [this] { run_user_action([this] { save(); }); });
  connect(variant_button, &QPushButton::clicked, this,
          [this] { run_user_action([this] { save_as_new_variant(); }); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(queries_, &QListWidget::currentRowChanged, this, [this](int row) { show_query(row); });
  if (!definition_.queries.empty()) queries_->setCurrentRow(0);
}

void ReportDesignerWindow::fill_columns() {
  columns_->setRowCount(static_cast<int>(definition_.columns.size()));
  for (std::size_t i = 0; i < definition_.columns.size(); ++i) {
    const auto& column = definition_.columns[i];
    const int row = static_cast<int>(i);
    columns_->setItem(row, kField, new QTableWidgetItem(qt_text(column.field)));
    columns_->setItem(row, kTitle, new QTableWidgetItem(qt_text(column.title)));
    columns_->setItem(row, kWidth, new QTableWidgetItem(QString::number(column.width)));
  }
}

void ReportDesignerWindow::keep_query_text() {
  if (current_query_ < 0 || current_query_ >= static_cast<int>(definition_.queries.size())) return;
  definition_.queries[static_cast<std::size_t>(current_query_)].sql = model_text(sql_->toPlainText());
}

void ReportDesignerWindow::show_query(int index) {
  keep_query_text();
  current_query_ = index;
  params_->clear();
  sql_->clear();
  if (index < 0 || index >= static_cast<int>(definition_.queries.size())) return;
  const auto& query = definition_.queries[static_cast<std::size_t>(index)];
  for (const auto& param : query.params)
    params_->addItem(QStringLiteral("%1 (%2)").arg(qt_text(param.name), type_name(param.type)));
  sql_->setPlainText(qt_text(query.sql));
}

host::report::ReportDefinition ReportDesignerWindow::edited() const {
  host::report::ReportDefinition result = definition_;
  result.title = model_text(title_->text());
  if (current_query_ >= 0 && current_query_ < static_cast<int>(result.queries.size()))
    result.queries[static_cast<std::size_t>(current_query_)].sql = model_text(sql_->toPlainText());
  for (int row = 0; row < columns_->rowCount() && row < static_cast<int>(result.columns.size()); ++row) {
    auto& column = result.columns[static_cast<std::size_t>(row)];
    if (const auto* field = columns_->item(row, kField)) column.field = model_text(field->text());
    if (const auto* title = columns_->item(row, kTitle)) column.title = model_text(title->text());
    if (const auto* width = columns_->item(row, kWidth)) {
      bool ok = false;
      const double value = width->text().toDouble(&ok);
      if (ok && value > 0) column.width = value;
    }
  }
  host::report::validate_definition(result, path_.string());
  return result;
}

void ReportDesignerWindow::preview() {
  host::report::ReportJob trial(job_->screen(), path_, edited());
  outputs_->preview(trial);
}

void ReportDesignerWindow::save() {
  const host::report::ReportDefinition changed = edited();
  host::report::save_definition(changed, path_);
  definition_ = changed;
  job_->screen().ReloadReportNames();
}

void ReportDesignerWindow::save_as_new_variant() {
  auto& screen = job_->screen();
  const auto title = vcl::Application().Front().input_text(screen.msgPadrao.Msg("NovoCaption"),
                                                           screen.msgPadrao.Msg("NovoPrompt"), {});
  if (!title || title->empty()) return;
  host::report::ReportDefinition variant = edited();
  variant.title = *title;
  const auto path =
      host::report::next_variant_path(host::report::CurrentReportSettings().reports_dir, screen.ReportCode());
  host::report::save_definition(variant, path);
  // From here on the designer edits the new variant.
  definition_ = variant;
  path_ = path;
  title_->setText(qt_text(variant.title));
  screen.ReloadReportNames();
  screen.cbbReportNames.Text(variant.title);
}

}  // namespace desktop
