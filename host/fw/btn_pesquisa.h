#pragma once
// A search button. Without an OnClick of its screen, a click opens the
// data set of its data source, shows EmptyError when it has no rows, lets
// the user pick one row under Title, makes that row current and raises
// OnAfterPesq. With OnClick set, the screen does the searching itself.
#include <functional>
#include <string>

#include "host/db/data_source.h"
#include "host/vcl/controls.h"

namespace host {

using TAfterPesqEvent = std::function<void(vcl::TObject* Sender, db::TDataSet& DataSet)>;

class TBtnPesquisa : public vcl::TSpeedButton {
 public:
  using vcl::TSpeedButton::TSpeedButton;
  std::string ClassName() const override { return "TBtnPesquisa"; }

  vcl::TControl* Associate() const { return associate_; }
  void Associate(vcl::TControl* control) { associate_ = control; }
  const std::string& Title() const { return title_; }
  void Title(std::string value) { title_ = std::move(value); }
  db::TDataSource* DataSource() const { return data_source_; }
  void DataSource(db::TDataSource* source) { data_source_ = source; }
  const std::string& EmptyError() const { return empty_error_; }
  void EmptyError(std::string value) { empty_error_ = std::move(value); }

  TAfterPesqEvent OnAfterPesq;

  void Click() override;

 private:
  void search();
  vcl::TControl* associate_{nullptr};
  std::string title_;
  db::TDataSource* data_source_{nullptr};
  std::string empty_error_;
};

}  // namespace host
