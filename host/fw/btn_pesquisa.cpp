/*
 * Routes a click either to the screen's own handler or to the built-in search, which keeps one
 * data set from opening to picking so that the picked index still fits its rows.
 */
#include "host/fw/btn_pesquisa.h"

#include "host/fw/mens_erro.h"
#include "host/fw/pesquisa_lista.h"
#include "host/vcl/forms.h"

namespace host {

void TBtnPesquisa::Click() {
  if (!IsEnabledInChain() || !IsVisibleInChain()) return;
  if (OnClick) {
    OnClick(this);
    return;
  }
  search();
}

void TBtnPesquisa::search() {
  if (data_source_ == nullptr || data_source_->DataSet == nullptr) return;
  db::TDataSet& data_set = *data_source_->DataSet;
  // Each search reads the list afresh: an open data set runs again.
  data_set.Open();
  // MensErro throws here, so an empty set never reaches the picker.
  if (data_set.IsEmpty()) MensErro(empty_error_);
  int key_column = 0;
  const vcl::SearchRequest request = BuildSearchRequest(data_set, title_, empty_error_, key_column);
  const auto row = vcl::Application().Front().pick_one(request);
  if (!row || *row < 0 || *row >= data_set.RecordCount()) return;
  // Picked rows count from 0 and records from 1.
  data_set.MoveTo(*row + 1);
  if (OnAfterPesq) OnAfterPesq(this, data_set);
}

}  // namespace host
