/*
 * Translates report column formats to Portuguese labels and back through one shared table, and
 * lets a table cell edit them with a combo box. The delegate fills the box from format_labels and
 * writes the chosen label, not the enum value, to the model, so format_from_label is what turns
 * the cell text back into a format.
 */
#include "apps/desktop/column_format_names.h"

#include <QComboBox>

#include <array>
#include <utility>

#include "apps/desktop/qt_text.h"
#include "host/report/report_designer.h"

namespace desktop {

namespace {

using host::report::ColumnFormat;

const std::array<std::pair<ColumnFormat, const char*>, 6>& labels() {
  static const std::array<std::pair<ColumnFormat, const char*>, 6> table{{
      {ColumnFormat::Text, "texto"},
      {ColumnFormat::Date, "data"},
      {ColumnFormat::DateTime, "data e hora"},
      {ColumnFormat::Number, "número"},
      {ColumnFormat::Hours, "horas"},
      {ColumnFormat::Map, "tabela de valores"},
  }};
  return table;
}

}  // namespace

QString format_label(ColumnFormat format) {
  for (const auto& [value, label] : labels())
    if (value == format) return QString::fromUtf8(label);
  // A format without a row in the table gives a null string.
  return {};
}

QStringList format_labels() {
  QStringList all;
  for (const auto& entry : labels()) all << QString::fromUtf8(entry.second);
  return all;
}

std::optional<ColumnFormat> format_from_label(const QString& label) {
  // Outer spaces and letter case do not matter: " Data e Hora " gives DateTime. Text that matches
  // no label is tried as a definition name.
  const QString wanted = label.trimmed();
  for (const auto& [value, name] : labels())
    if (wanted.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0) return value;
  return host::report::column_format_from_name(model_text(wanted));
}

QWidget* FormatDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                      const QModelIndex& /*index*/) const {
  auto* box = new QComboBox(parent);
  box->setObjectName(QStringLiteral("formatEditor"));
  box->addItems(format_labels());
  return box;
}

void FormatDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* box = static_cast<QComboBox*>(editor);
  // findText returns -1 for text that is not in the list; the max turns this into 0, the first
  // label.
  box->setCurrentIndex(std::max(0, box->findText(index.data(Qt::EditRole).toString())));
}

void FormatDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
}

}  // namespace desktop
