/*
 * Turns a data set into a search dialog and the user's choice back into a list of keys.
 * BuildSearchRequest lays out the columns and finds where the key sits among them; PesquisaLista
 * marks the rows already in the list, shows the dialog and encodes the keys of the chosen rows.
 * Row numbers refer to the request's rows throughout, and the key is read at the same shown column
 * for marking and for the result.
 */
#include "host/fw/pesquisa_lista.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include "host/fw/selection_list.h"
#include "host/vcl/forms.h"

namespace host {

namespace {

// Splits at the first bar, so later bars stay in the second part; without a bar the second part is
// empty.
std::pair<std::string, std::string> split_caption(const std::string& caption) {
  const auto bar = caption.find('|');
  if (bar == std::string::npos) return {caption, {}};
  return {caption.substr(0, bar), caption.substr(bar + 1)};
}

}  // namespace

vcl::SearchRequest BuildSearchRequest(db::TDataSet& data_set, const std::string& title, const std::string& empty_text,
                                      int& key_column, const std::string& key_field) {
  vcl::SearchRequest request;
  request.title = title;
  request.empty_text = empty_text;
  const auto& fields = data_set.Fields();
  std::vector<int> columns;
  for (const auto* field : fields) {
    if (!field->Visible) continue;
    const auto column = data_set.FindColumn(field->FieldName);
    // A field with no matching column is skipped before either list grows, so columns and
    // request.columns stay parallel.
    if (!column) continue;
    columns.push_back(*column);
    request.columns.push_back({field->DisplayName(), field->EffectiveDisplayWidth()});
  }
  // With no usable visible field, every column is shown under its own name.
  if (columns.empty()) {
    for (int c = 0; c < data_set.ColumnCount(); ++c) {
      columns.push_back(c);
      request.columns.push_back({data_set.ColumnName(c), 10});
    }
  }
  // Stays -1 for the caller when no key field is named, while request.key_column falls back to 0.
  key_column = -1;
  if (!key_field.empty()) {
    const auto key = data_set.FindColumn(key_field);
    if (!key) throw std::invalid_argument("key field '" + key_field + "' not in the data set");
    // The result is a position among the shown columns, not a data set column: with columns {4, 2}
    // and the key in column 2, key_column is 1.
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (columns[i] == *key) key_column = static_cast<int>(i);
    if (key_column < 0) {
      // The key leads when no visible field shows it.
      std::vector<int> with_key{*key};
      // Indexes and titles must both shift by one. With columns {4, 2} and the key in column 7,
      // the order becomes {7, 4, 2}.
      with_key.insert(with_key.end(), columns.begin(), columns.end());
      columns = std::move(with_key);
      std::vector<vcl::SearchColumn> titled{{key_field, 10}};
      titled.insert(titled.end(), request.columns.begin(), request.columns.end());
      request.columns = std::move(titled);
      key_column = 0;
    }
  }
  request.key_column = std::max(key_column, 0);
  // The request shows the data set's own rows, which stay alive and
  // unchanged for as long as it lives: a list of a hundred thousand
  // services costs no copy of its cells (a null shows as an empty text).
  std::shared_ptr<const db::RowStore> store = data_set.SharedRows();
  vcl::SharedCells cells{store, store->text(), store->cell_ends(), store->column_count(), store->row_count()};
  request.rows = vcl::SearchRows(std::move(cells), std::vector<std::size_t>(columns.begin(), columns.end()));
  return request;
}

void PesquisaLista(db::TDataSource& source, const std::string& key_field, const std::string& caption, bool single,
                   std::string& list) {
  if (source.DataSet == nullptr) throw std::invalid_argument("data source '" + source.Name + "' has no data set");
  db::TDataSet& data_set = *source.DataSet;
  const auto [title, empty_text] = split_caption(caption);
  int key_column = 0;
  vcl::SearchRequest request = BuildSearchRequest(data_set, title, empty_text, key_column, key_field);

  const auto incoming_keys = DecodeSelectionList(list);
  // The views point into incoming_keys, which must stay alive and unchanged while the set is used.
  const std::unordered_set<std::string_view> incoming(incoming_keys.begin(), incoming_keys.end());
  const auto key_at = static_cast<std::size_t>(request.key_column);
  // One hash lookup per row; an empty incoming list skips the scan. Rows that share a listed key
  // are all marked.
  for (std::size_t row = 0; row < request.rows.size() && !incoming.empty(); ++row) {
    if (incoming.contains(request.rows[row][key_at])) request.preselected.push_back(static_cast<int>(row));
  }

  auto& front = vcl::Application().Front();
  std::optional<std::vector<int>> chosen;
  if (single) {
    if (const auto row = front.pick_one(request)) chosen = std::vector<int>{*row};
  } else {
    chosen = front.choose_many(request);
  }
  if (!chosen) return;  // cancelled: the list stays as it was

  std::vector<int> rows = *chosen;
  // Sorting puts the keys in row order rather than the order of choice, and lets unique drop
  // repeats: {5, 2, 5} becomes {2, 5}. Two different rows with the same key still give that key
  // twice.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<std::string> keys;
  for (int row : rows) {
    // Row numbers outside the request are ignored rather than used as an index.
    if (row < 0 || row >= static_cast<int>(request.rows.size())) continue;
    keys.emplace_back(request.rows[static_cast<std::size_t>(row)][key_at]);
  }
  list = EncodeSelectionList(keys);
}

}  // namespace host
