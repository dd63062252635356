#pragma once
// The column formats of a report definition as the designer shows them,
// in Portuguese, and back; a combo box offers them in the "Formato" column.
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

#include <optional>

#include "host/report/engine/report_definition.h"

namespace desktop {

QString format_label(host::report::ColumnFormat format);
QStringList format_labels();
// The format a label names (the definition file's own names are taken too).
std::optional<host::report::ColumnFormat> format_from_label(const QString& label);

class FormatDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

}  // namespace desktop
