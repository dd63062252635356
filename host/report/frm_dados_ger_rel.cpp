#include "host/report/frm_dados_ger_rel.h"

#include <algorithm>
#include <optional>

#include "host/audit/audit_log.h"
#include "host/fw/mens_erro.h"
#include "host/report/engine/definition_files.h"
#include "host/report/engine/definition_shadows.h"
#include "host/report/engine/report_engine.h"
#include "host/report/engine/report_error.h"
#include "host/report/output_record.h"
#include "host/report/report_front_end.h"
#include "host/vcl/forms.h"
#include "host/vcl/placement.h"

namespace host::report {

namespace {

const std::vector<vcl::FileFilter>& save_filters() {
  // Static, so the returned reference stays valid for as long as the program runs.
  static const std::vector<vcl::FileFilter> filters{
      {"PDF (*.pdf)", "pdf"},
      {"Planilha do Excel (*.xlsx)", "xlsx"},
      {"CSV separado por ponto e vírgula (*.csv)", "csv"},
      {"Página HTML (*.html)", "html"},
  };
  return filters;
}

}  // namespace

// Members are built in the order the class declares them, whatever the order written here. A
// parent must therefore be declared before what is placed on it: panMenu before its buttons,
// grbDadosRel before panRelat, panRelat before its labels.
TfrmDadosGerRel::TfrmDadosGerRel(vcl::TComponent* AOwner, std::string name)
    : vcl::TForm(AOwner, std::move(name)),
      panMenu(vcl::Place<vcl::TPanel>(*this, "panMenu", *this, 0, 0, 373, 26)),
      sbtPrint(vcl::Place<vcl::TSpeedButton>(*this, "sbtPrint", panMenu, 2, 2, 16, 22)),
      sbtPreview(vcl::Place<vcl::TSpeedButton>(*this, "sbtPreview", panMenu, 18, 2, 16, 22)),
      sbtSalvarComo(vcl::Place<vcl::TSpeedButton>(*this, "sbtSalvarComo", panMenu, 34, 2, 16, 22)),
      sbtReportEdit(vcl::Place<vcl::TSpeedButton>(*this, "sbtReportEdit", panMenu, 50, 2, 16, 22)),
      cbbReportNames(vcl::Place<vcl::TComboBox>(*this, "cbbReportNames", panMenu, 70, 2, 300, 21)),
      grbDadosRel(vcl::Place<vcl::TGroupBox>(*this, "grbDadosRel", *this, 4, 26, 369, 210)),
      panRelat(vcl::Place<vcl::TPanel>(*this, "panRelat", grbDadosRel, -2, 8, 373, 66)),
      lblCodTela(vcl::Place<vcl::TLabel>(*this, "lblCodTela", panRelat, 8, 1, 60, 13)),
      lblCodRel(vcl::Place<vcl::TLabel>(*this, "lblCodRel", panRelat, 320, 1, 40, 13)),
      bvlSeparator(vcl::Place<vcl::TBevel>(*this, "bvlSeparator", panRelat, 4, 14, 365, 2)),
      msgPadrao(Make<TMessages>("msgPadrao")),
      msgMensagens(Make<TMessages>("msgMensagens")),
      rpddPadrao(Make<TReportDesignerDialog>("rpddPadrao")),
      svdSaveReport(Make<TSaveDialog>("svdSaveReport")),
      ppmSalvarRelatorio(Make<TPopupMenu>("ppmSalvarRelatorio")) {
  sbtPrint.Hint("Imprimir");
  sbtPreview.Hint("Visualizar");
  sbtSalvarComo.Hint("Salvar como");
  sbtReportEdit.Hint("Editar relatório");
  cbbReportNames.TabOrder(0);
  grbDadosRel.TabOrder(1);
  panRelat.TabOrder(0);
  panRelat.Align(vcl::TAlign::alTop);
  // Each line is a key, a bar and the text. Arq_Rel_Err takes two values in this order: the
  // report's code or file name, then the folder.
  msgPadrao.Lines({
      "Arq_Rel_Err|O arquivo contendo a definição do relatório de código '%s' não foi encontrado no diretório '%s'.",
      "NovoCaption|Título do relatório",
      "NovoPrompt|Informe o título do relatório:",
  });

  OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
  OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
  OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };
  sbtPrint.OnClick = [this](vcl::TObject* s) { sbtPrintClick(s); };
  sbtPreview.OnClick = [this](vcl::TObject* s) { sbtPreviewClick(s); };
  sbtSalvarComo.OnClick = [this](vcl::TObject* s) { sbtSalvarComoClick(s); };
  sbtReportEdit.OnClick = [this](vcl::TObject* s) { sbtReportEditClick(s); };
}

TfrmDadosGerRel::~TfrmDadosGerRel() = default;

void TfrmDadosGerRel::FormCreate(vcl::TObject* /*Sender*/) {
  // Variants saved before users had names of their own may sit under a
  // name a package now ships, hiding its definition: they get their own.
  const auto& settings = CurrentReportSettings();
  for (const auto& renamed : adopt_user_variants(settings.definition_dirs(), settings.user_reports_dir, ReportCode()))
    vcl::Application().Front().show_message(renamed_message(renamed), vcl::MessageKind::Warning);
  ReloadReportNames();
}

void TfrmDadosGerRel::FormActivate(vcl::TObject* /*Sender*/) {}

void TfrmDadosGerRel::FormClose(vcl::TObject* /*Sender*/, vcl::TCloseAction& Action) {
  // caFree destroys the form once it closes, so nothing may use a pointer to it afterwards.
  Action = vcl::TCloseAction::caFree;
}

void TfrmDadosGerRel::ReloadReportNames() {
  const std::string selected = cbbReportNames.Text();
  const int selected_index = cbbReportNames.ItemIndex();
  const std::filesystem::path selected_file =
      selected_index >= 0 && selected_index < static_cast<int>(definition_paths_.size())
          ? definition_paths_[static_cast<std::size_t>(selected_index)].filename()
          : std::filesystem::path{};
  const auto& settings = CurrentReportSettings();
  const auto folders = settings.definition_dirs();
  definition_paths_ = find_definitions(folders, ReportCode());
  std::vector<std::string> titles;
  for (const auto& path : definition_paths_) {
    try {
      std::string title = load_definition(path).title;
      // The user's copy of a shipped definition stands in for it: the list
      // says whose it is.
      if (shadowed_definition(folders, settings.user_reports_dir, path)) title += kUserCopyMark;
      titles.push_back(std::move(title));
    } catch (const ReportError&) {
      // A broken variant must not hide the others; choosing it reports why.
      titles.push_back(path.filename().string());
    }
  }
  cbbReportNames.Items(titles);
  // The same file again, else the same title: a save may have made a
  // user's copy of the selected one, which is listed under its mark.
  const auto same_file = std::find_if(definition_paths_.begin(), definition_paths_.end(), [&](const auto& path) {
    return !selected_file.empty() && path.filename() == selected_file;
  });
  const auto again = std::find(titles.begin(), titles.end(), selected);
  cbbReportNames.ItemIndex(titles.empty() ? -1
                           : same_file != definition_paths_.end()
                               ? static_cast<int>(same_file - definition_paths_.begin())
                           : again != titles.end() ? static_cast<int>(again - titles.begin())
                                                   : 0);
}

std::filesystem::path TfrmDadosGerRel::SelectedDefinitionPath() const {
  const int index = cbbReportNames.ItemIndex();
  // Without a valid selection the folders are searched again and the first match is used; an empty
  // path means that none was found.
  if (index >= 0 && index < static_cast<int>(definition_paths_.size()))
    return definition_paths_[static_cast<std::size_t>(index)];
  const auto found = find_definitions(CurrentReportSettings().definition_dirs(), ReportCode());
  return found.empty() ? std::filesystem::path{} : found.front();
}

void TfrmDadosGerRel::RegisterDataSource(db::TDataSource& source) {
  // Registering the same source twice has no effect. Only its address is kept, so the source must
  // live as long as the form may look it up.
  if (std::find(data_sources_.begin(), data_sources_.end(), &source) == data_sources_.end())
    data_sources_.push_back(&source);
}

db::TDataSource* TfrmDadosGerRel::FindDataSource(std::string_view name) const {
  // Where names repeat, the source registered first wins.
  for (auto* source : data_sources_)
    if (source->Name == name) return source;
  return nullptr;
}

void TfrmDadosGerRel::ExposeValue(std::string name, std::function<std::string()> reader) {
  // The reader is stored, not called, so whatever it captures must still be alive when it runs.
  exposed_.emplace_back(std::move(name), std::move(reader));
}

// The handlers differ only in the name they pass, and run_output branches on that exact text.
void TfrmDadosGerRel::sbtPrintClick(vcl::TObject* /*Sender*/) { run_output("sbtPrintClick"); }
void TfrmDadosGerRel::sbtPreviewClick(vcl::TObject* /*Sender*/) { run_output("sbtPreviewClick"); }
void TfrmDadosGerRel::sbtSalvarComoClick(vcl::TObject* /*Sender*/) { run_output("sbtSalvarComoClick"); }
void TfrmDadosGerRel::sbtReportEditClick(vcl::TObject* /*Sender*/) { run_output("sbtReportEditClick"); }

void TfrmDadosGerRel::run_output(const std::string& routine) {
  base_calls_.push_back(routine);
  const auto& settings = CurrentReportSettings();
  std::filesystem::path path = SelectedDefinitionPath();
  if (!path.empty() && !std::filesystem::exists(path)) {
    // Gone since the list was read (removed, or its folder unmounted): the
    // folders are read again, and a copy of the same name in another one,
    // or the same title, stands in for it.
    const std::filesystem::path missing = path;
    ReloadReportNames();
    const std::filesystem::path again = SelectedDefinitionPath();
    if (!again.empty() && again.filename() == missing.filename() && std::filesystem::exists(again)) {
      path = again;
    } else {
      // The message names the file looked for: its name (the code, or the
      // variant's) and its folder.
      MensErro(Format(msgPadrao.Msg("Arq_Rel_Err"), {missing.stem().string(), missing.parent_path().string()}));
    }
  }
  if (path.empty() || !std::filesystem::exists(path))
    MensErro(Format(msgPadrao.Msg("Arq_Rel_Err"), {ReportCode(), settings.reports_dir.string()}));

  if (const auto newer = newer_shipped_definition(settings.definition_dirs(), settings.user_reports_dir, path))
    vcl::Application().Front().show_message(newer_shipped_message(path, *newer), vcl::MessageKind::Warning);

  ReportJob job(*this, path, load_definition(path));
  std::optional<std::string> target;
  if (routine == "sbtSalvarComoClick") {
    target = vcl::Application().Front().save_file_name("Salvar relatório como", save_filters(), ReportCode() + ".pdf");
    if (!target) return;  // the user gave up: nothing ran, the last run stays on record
  }
  last_run_ = std::make_unique<ReportRunRecord>();
  last_run_->routine = routine;
  auto& front = CurrentReportFrontEnd();
  // The designer records what it saves, when it saves it.
  if (routine == "sbtReportEditClick") {
    try {
      front.design(job);
    } catch (const RunCancelled&) {
      if (!front.show_cancel()) throw;
    }
    return;
  }
  // An output that could not be recorded is never started.
  try {
    audit::check_writable();
  } catch (const audit::AuditError& error) {
    throw ReportError(error.what());
  }
  const std::string action = output_action(routine);
  // `pending`: an output complete but not yet under its name.
  const auto record = [&](const std::string& result, const std::string& message, const std::string& pending = {}) {
    std::vector<std::string> outputs = own_outputs(*last_run_);
    if (!pending.empty() && std::find(outputs.begin(), outputs.end(), pending) == outputs.end())
      outputs.push_back(pending);
    if (outputs.empty() && target) outputs.push_back(*target);
    auto entry = output_record(job, last_run_.get(), action, outputs, last_run_->rows);
    entry.result = result;
    entry.message = message;
    audit::write_record(entry);
  };
  // A file of the routine's own is on record before it takes its name: a
  // record that can not be written leaves a file saved there before as it
  // was. The routine's record is then written.
  bool recorded_early = false;
  job.on_own_output_complete([&](const std::string& output) {
    record("done", {}, output);
    recorded_early = true;
  });
  try {
    if (routine == "sbtPrintClick") {
      front.print(job);
    } else if (routine == "sbtPreviewClick") {
      front.preview(job);
    } else {
      RunContext context = job.context();
      const auto summary = save_report(job.definition(), context, *target, [&] { job.record_before_commit(*target); });
      job.add_output(*target);
      if (const auto note = shortened_labels_note(summary.shortened_labels); !note.empty()) {
        vcl::Application().Front().show_message(note, vcl::MessageKind::Warning);
      }
    }
  } catch (const RunCancelled&) {
    try {
      record("cancelled", "Geração do relatório cancelada.");
    } catch (const audit::AuditError& error) {
      throw ReportError(error.what());
    }
    if (!front.show_cancel()) throw;
    return;
  } catch (const audit::AuditError& error) {
    throw ReportError(error.what());
  } catch (const std::exception& error) {
    try {
      record("failed", error.what());
    } catch (const audit::AuditError& audit_error) {
      throw ReportError(std::string(error.what()) + "\n" + audit_error.what());
    }
    throw;
  }
  // A front-end that asked and was told no (a print dialog closed) wrote
  // nothing: on record as cancelled.
  if (recorded_early) return;
  const bool wrote = !own_outputs(*last_run_).empty();
  try {
    record(wrote ? "done" : "cancelled", wrote ? "" : "Nenhuma saída foi gerada.");
  } catch (const audit::AuditError& error) {
    remove_outputs(own_outputs(*last_run_));
    last_run_->outputs.clear();
    throw ReportError(error.what());
  }
}

}  // namespace host::report
