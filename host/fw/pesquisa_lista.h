#pragma once
#include <string>

#include "host/db/data_source.h"

namespace host {

// Multi-select over the rows of the data source's data set (opened by the
// caller). `caption` is "title|text for an empty list". The rows whose key
// is in `list` come marked. On OK `list` receives the chosen keys of
// `key_field` in the selection-list form (empty when none); on cancel it
// keeps what it held. With `single` true the dialog allows one row only.
void PesquisaLista(db::TDataSource& source, const std::string& key_field, const std::string& caption, bool single,
                   std::string& list);

}  // namespace host

#include "host/vcl/front_end.h"

namespace host {

// The rows of a data set as a search dialog shows them: one column per
// visible field, titled and sized by it. `key_column` receives the index
// of `key_field` among the columns (added first when no field shows it).
vcl::SearchRequest BuildSearchRequest(db::TDataSet& data_set, const std::string& title, const std::string& empty_text,
                                      int& key_column, const std::string& key_field = {});

}  // namespace host
