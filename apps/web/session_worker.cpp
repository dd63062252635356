#include "apps/web/session_worker.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/command_options.h"
#include "apps/form_navigation.h"
#include "apps/headless/driver.h"
#include "apps/headless/font_warnings.h"
#include "apps/headless/gui_on_demand.h"
#include "apps/headless/headless_front_end.h"
#include "apps/headless/headless_report_front_end.h"
#include "apps/headless/json_writer.h"
#include "apps/headless/script_line.h"
#include "apps/headless/state_json.h"
#include "apps/host_startup.h"
#include "apps/install_layout.h"
#include "apps/interrupt.h"
#include "apps/module_loader.h"
#include "apps/web/choice_watch.h"
#include "apps/web/form_layout.h"
#include "base/private_directory.h"
#include "host/fw/btn_pesquisa.h"
#include "host/fw/messages.h"
#include "host/fw/operator_identity.h"
#include "host/report/report_designer.h"
#include "host/report/report_front_end.h"
#include "host/vcl/controls.h"
#include "host/vcl/forms.h"
#include "host/vcl/mask_edit.h"

namespace web {

namespace {

// Whole lines to the server, whatever the pipe takes at a time.
class LineOut {
 public:
  explicit LineOut(int fd) : fd_(fd) {}
  // From the session's thread, and from a run's progress on the engine's.
  void write(const std::string& json) {
    const std::lock_guard lock(mutex_);
    std::string line = json + "\n";
    std::size_t done = 0;
    while (done < line.size()) {
      const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("the server went away");
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
  std::mutex mutex_;
};

std::string one_field(const char* key, const std::string& text) {
  app::JsonWriter json;
  json.begin_object().key(key).value(text).end_object();
  return json.text();
}

constexpr int kFirstRows = 100;

// "count", "rows" and "numbers" (each row's place in the whole list, from
// 1: what a pick answers with) of the rows `shown` (all when null) from
// `offset`.
void write_page(app::JsonWriter& json, const vcl::SearchRequest& request, const std::vector<int>* shown, int offset,
                int count) {
  const int total = shown != nullptr ? static_cast<int>(shown->size()) : static_cast<int>(request.rows.size());
  const int first = std::clamp(offset, 0, total);
  const int end = std::min(total, first + count);
  const auto row_at = [&](int at) { return shown != nullptr ? (*shown)[static_cast<std::size_t>(at)] : at; };
  json.key("count").value(total);
  json.key("rows").begin_array();
  for (int at = first; at < end; ++at) {
    json.begin_array();
    for (const auto cell : request.rows[static_cast<std::size_t>(row_at(at))]) json.value(cell);
    json.end_array();
  }
  json.end_array();
  json.key("numbers").begin_array();
  for (int at = first; at < end; ++at) json.value(row_at(at) + 1);
  json.end_array();
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The rows with a cell holding `text`, letters of any case.
std::vector<int> filtered_rows(const vcl::SearchRequest& request, const std::string& text) {
  const std::string wanted = lower_ascii(text);
  std::vector<int> rows;
  for (std::size_t row = 0; row < request.rows.size(); ++row) {
    for (const auto cell : request.rows[row]) {
      if (lower_ascii(cell).find(wanted) != std::string::npos) {
        rows.push_back(static_cast<int>(row));
        break;
      }
    }
  }
  return rows;
}

std::string dialog_json(const app::UnansweredDialog& dialog) {
  app::JsonWriter json;
  json.begin_object().key("dialog").begin_object();
  switch (dialog.kind) {
    case app::UnansweredDialog::Kind::Pick:
    case app::UnansweredDialog::Kind::Choose: {
      const auto& request = *dialog.request;
      json.key("kind").value(dialog.kind == app::UnansweredDialog::Kind::Pick ? "pick" : "choose");
      json.key("title").value(request.title);
      json.key("empty_text").value(request.empty_text);
      json.key("key_column").value(request.key_column);
      json.key("columns").begin_array();
      for (const auto& column : request.columns)
        json.begin_object().key("title").value(column.title).key("width").value(column.display_width).end_object();
      json.end_array();
      write_page(json, request, nullptr, 0, kFirstRows);
      json.key("preselected").begin_array();
      for (const int row : request.preselected) json.value(row);
      json.end_array();
      break;
    }
    case app::UnansweredDialog::Kind::Input:
      json.key("kind").value("input").key("title").value(dialog.caption);
      json.key("prompt").value(dialog.prompt).key("initial").value(dialog.initial);
      break;
    case app::UnansweredDialog::Kind::FileName:
      json.key("kind").value("file").key("title").value(dialog.caption).key("suggested").value(dialog.initial);
      json.key("formats").begin_array();
      for (const auto& filter : *dialog.filters) json.value(filter.extension);
      json.end_array();
      break;
  }
  json.end_object().end_object();
  return json.text();
}

// A whole number the server wrote, or -1.
int whole(const std::string& text) {
  int number = -1;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
  return result.ec == std::errc{} && result.ptr == text.data() + text.size() ? number : -1;
}

bool read_line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

class Session {
 public:
  // `notes`: where the driver writes what it could not do.
  Session(app::Driver& driver, app::HeadlessFrontEnd& front, ChoiceWatch& choices, std::ostringstream& notes,
          std::istream& in, LineOut& out, std::filesystem::path scratch)
      : driver_(driver),
        front_(front),
        choices_(choices),
        notes_(notes),
        in_(in),
        out_(out),
        scratch_(std::move(scratch)) {
    front_.when_unanswered([this](const app::UnansweredDialog& dialog) { ask(dialog); });
  }

  // Until the server closes the pipe.
  void run() {
    std::string line;
    while (read_line(in_, line)) {
      if (line.empty()) continue;
      std::string error;
      notes_.str({});
      bool opened = false;
      try {
        const auto words = app::split_script_line(line);
        opened = !words.empty() && words.front() == "open";
        execute(words);
      } catch (const std::exception& failure) {
        error = failure.what();
      }
      reply(error, opened);
      // A cancel that came while this line was read counts for it (the page
      // shows Cancelar at once); once answered, it cancels nothing more.
      app::clear_interrupted();
      // An idle session keeps only what its screen holds: the heap a
      // lookup or a run grew goes back to the system.
      ::malloc_trim(0);
    }
  }

 private:
  void execute(const std::vector<std::string>& words) {
    if (words.empty()) return;
    const std::string& command = words.front();
    if (command == "pick" || command == "choose" || command == "input" || command == "file" || command == "cancel" ||
        command == "rows" || command == "filter")
      throw app::UsageError("Nenhuma janela de escolha está aberta.");
    if (command == "key" && words.size() == 3) return key(words[1], words[2]);
    if (command == "leave" && words.size() == 2) return key(words[1], "Tab");
    if (command == "click" && words.size() == 2) {
      auto* form = driver_.screen();
      if (form != nullptr && dynamic_cast<const host::TBtnPesquisa*>(named_control(*form, words[1])) != nullptr)
        return click_search(words[1]);
    }
    driver_.execute(words);
  }

  static const vcl::TControl* named_control(const vcl::TForm& form, const std::string& name) {
    const vcl::TControl* found = nullptr;
    app::for_each_named_control(form, [&](const vcl::TControl& control) {
      if (found == nullptr && control.Name() == name) found = &control;
    });
    return found;
  }

  // The choice a search confirms stays with its button for the hints; a
  // cancelled one leaves the earlier choice, an empty one clears it.
  void click_search(const std::string& button) {
    choices_.take_choice();
    driver_.execute({"click", button});
    const auto choice = choices_.take_choice();
    if (!choice) return;
    if (choice->count == 0)
      chosen_.erase(button);
    else
      chosen_[button] = *choice;
  }

  void key(const std::string& name, const std::string& key) {
    auto* form = driver_.screen();
    if (form == nullptr) throw app::UsageError("key: no screen is open");
    if (key == "Tab" || key == "Shift+Tab") {
      const auto sequence = app::tab_sequence(*form);
      std::vector<vcl::TWinControl*> stops;
      for (auto* control : sequence)
        if (control->CanFocus()) stops.push_back(control);
      if (stops.empty()) return;
      const auto* from = form->ActiveControl();
      auto at = std::find(stops.begin(), stops.end(), from);
      const auto count = static_cast<std::ptrdiff_t>(stops.size());
      std::ptrdiff_t index = at == stops.end() ? -1 : at - stops.begin();
      index = key == "Tab" ? (index + 1) % count : (index <= 0 ? count - 1 : index - 1);
      driver_.execute({"focus", stops[static_cast<std::size_t>(index)]->Name()});
    } else if (key == "F2") {
      const vcl::TControl* control = nullptr;
      for (auto* candidate : app::tab_sequence(*form))
        if (candidate->Name() == name) control = candidate;
      if (control == nullptr) return;
      if (const auto* radio = dynamic_cast<const vcl::TRadioButton*>(control); radio != nullptr && !radio->Checked())
        return;
      // Only on the field that has the focus, as at the desktop.
      if (form->ActiveControl() != control) return;
      if (vcl::TControl* button = app::search_button_of(*form, *control);
          button != nullptr && button->IsEnabledInChain() && button->IsVisibleInChain())
        click_search(button->Name());
    }
    // Enter and Escape mean nothing to the screen itself; the page uses
    // them in its dialogs.
  }

  // A dialog waits: the page is told, then answers it (or asks for rows
  // of its list first).
  void ask(const app::UnansweredDialog& dialog) {
    out_.write(dialog_json(dialog));
    std::string line;
    std::optional<std::vector<int>> shown;  // the rows a filter leaves
    while (read_line(in_, line)) {
      std::vector<std::string> words;
      try {
        words = app::split_script_line(line);
      } catch (const std::exception&) {
        continue;
      }
      if (words.empty()) continue;
      const std::string& command = words.front();
      if (command == "cancel") return;  // nothing queued: the dialog is cancelled
      const bool is_search =
          dialog.kind == app::UnansweredDialog::Kind::Pick || dialog.kind == app::UnansweredDialog::Kind::Choose;
      if (command == "rows" && words.size() == 3 && is_search && whole(words[1]) >= 0 && whole(words[2]) > 0) {
        app::JsonWriter json;
        const int offset = whole(words[1]);
        json.begin_object().key("rows").begin_object().key("offset").value(offset);
        write_page(json, *dialog.request, shown ? &*shown : nullptr, offset, whole(words[2]));
        json.end_object().end_object();
        out_.write(json.text());
        continue;
      }
      if (command == "filter" && words.size() == 2 && is_search) {
        if (words[1].empty())
          shown.reset();
        else
          shown = filtered_rows(*dialog.request, words[1]);
        app::JsonWriter json;
        json.begin_object().key("rows").begin_object().key("offset").value(0);
        write_page(json, *dialog.request, shown ? &*shown : nullptr, 0, kFirstRows);
        json.end_object().end_object();
        out_.write(json.text());
        continue;
      }
      if (command == "pick" && words.size() == 2 && dialog.kind == app::UnansweredDialog::Kind::Pick &&
          whole(words[1]) > 0) {
        front_.queue_pick(whole(words[1]) - 1);
        return;
      }
      if (command == "choose" && dialog.kind == app::UnansweredDialog::Kind::Choose) {
        front_.queue_choice(std::vector<std::string>(words.begin() + 1, words.end()));
        return;
      }
      if (command == "input" && words.size() == 2 && dialog.kind == app::UnansweredDialog::Kind::Input) {
        front_.queue_text(words[1]);
        return;
      }
      if (command == "file" && words.size() == 2 && dialog.kind == app::UnansweredDialog::Kind::FileName) {
        // The name is ours, in the session's own folder: the page names
        // only the format.
        std::string stem = std::filesystem::path(dialog.initial).stem().string();
        // Only what a file name may hold on every system the browser runs on.
        for (char& c : stem)
          if (static_cast<unsigned char>(c) < 0x20 || c == '\t' || c == '/' || c == '\\' || c == '"') c = '_';
        if (stem.empty()) stem = "VMQ350";
        const auto path = scratch_ / ("out-" + std::to_string(++saved_) + "." + words[1]);
        download_names_[path.string()] = stem + "." + words[1];
        front_.queue_file_name(path.string());
        return;
      }
      // Anything else (a page loaded again while the dialog waits): the
      // dialog once more, so the page shows what the screen waits for.
      out_.write(dialog_json(dialog));
    }
    // The server went away while the dialog was open: cancelled.
  }

  // Files for the server to hand out, each on a line of its own before the
  // reply: "F<TAB>path<TAB>name" for a download, "P<TAB>path" for each
  // page of a preview, in order.
  void announce_files() {
    // Print without a printer writes a PDF (apps/headless): the browser gets
    // it as a download, under a name of its own so the next print does not
    // replace it.
    const auto printed = scratch_ / "print.pdf";
    std::error_code missing;
    if (std::filesystem::exists(printed, missing)) {
      const auto kept = scratch_ / ("print-" + std::to_string(++printed_) + ".pdf");
      std::filesystem::rename(printed, kept, missing);
      if (!missing) out_.write("F\t" + kept.string() + "\tVMQ350.pdf");
    }
    for (const auto& output : driver_.last_outputs()) {
      const auto named = download_names_.find(output);
      if (named == download_names_.end()) continue;
      if (std::filesystem::exists(output)) out_.write("F\t" + output + "\t" + named->second);
      download_names_.erase(named);
    }
    const auto preview = scratch_ / "preview";
    std::error_code ignored;
    if (!std::filesystem::is_directory(preview, ignored)) return;
    std::vector<std::filesystem::path> pages;
    for (const auto& entry : std::filesystem::directory_iterator(preview, ignored))
      if (entry.path().extension() == ".png") pages.push_back(entry.path().filename());
    if (pages.empty()) return;
    std::sort(pages.begin(), pages.end());
    // Each run's pages keep a folder of their own, so the next preview does
    // not replace pages a browser is still reading.
    const auto kept = scratch_ / ("pages-" + std::to_string(++previews_));
    std::filesystem::rename(preview, kept, ignored);
    if (ignored) return;
    for (const auto& page : pages) out_.write("P\t" + (kept / page).string());
  }

  void reply(const std::string& error, bool opened) {
    announce_files();
    app::JsonWriter json;
    json.begin_object();
    json.key("state").raw(driver_.state_json());
    json.key("notes").begin_array();
    std::istringstream notes(notes_.str());
    for (std::string note; std::getline(notes, note);) json.value(note);
    json.end_array();
    auto* form = driver_.screen();
    json.key("combos").begin_object();
    if (form != nullptr) {
      for (auto* control : app::tab_sequence(*form))
        if (const auto* combo = dynamic_cast<const vcl::TComboBox*>(control)) {
          json.key(combo->Name()).begin_array();
          for (const auto& item : combo->Items()) json.value(item);
          json.end_array();
        }
    }
    json.end_object();
    // Every hint, as it stands now.
    json.key("hints").begin_object();
    if (form != nullptr)
      app::for_each_named_control(*form, [&json](const vcl::TControl& control) {
        if (!control.Hint().empty()) json.key(control.Name()).value(control.Hint());
      });
    json.end_object();
    if (opened) chosen_.clear();
    write_chosen(json, form);
    // A masked field shows its literals (the ':' of a time), which its
    // text leaves out.
    json.key("display").begin_object();
    if (form != nullptr) {
      for (auto* control : app::tab_sequence(*form))
        if (const auto* masked = dynamic_cast<const vcl::TMaskEdit*>(control))
          json.key(masked->Name()).value(masked->DisplayText());
    }
    json.end_object();
    if (opened && form != nullptr) {
      json.key("layout");
      write_layout(json, *form);
    }
    if (!error.empty()) json.key("error").value(error);
    json.end_object();
    out_.write(json.text());
  }

  // "chosen": per search button, what its last confirmed choice holds and
  // the control it fills. A button the screen disabled (a switch to
  // "Todos" empties its list) has none; another screen starts afresh.
  void write_chosen(app::JsonWriter& json, const vcl::TForm* form) {
    if (form != chosen_form_) {
      chosen_.clear();
      chosen_form_ = form;
    }
    json.key("chosen").begin_object();
    for (auto entry = chosen_.begin(); entry != chosen_.end();) {
      const auto* button =
          form != nullptr ? dynamic_cast<const host::TBtnPesquisa*>(named_control(*form, entry->first)) : nullptr;
      if (button == nullptr || !button->Enabled()) {
        entry = chosen_.erase(entry);
        continue;
      }
      json.key(entry->first).begin_object();
      json.key("count").value(entry->second.count).key("summary").value(entry->second.summary);
      if (button->Associate() != nullptr) json.key("associate").value(button->Associate()->Name());
      json.end_object();
      ++entry;
    }
    json.end_object();
  }

  app::Driver& driver_;
  app::HeadlessFrontEnd& front_;
  ChoiceWatch& choices_;
  std::ostringstream& notes_;
  std::istream& in_;
  LineOut& out_;
  std::filesystem::path scratch_;
  int saved_{0};
  int previews_{0};
  int printed_{0};
  std::map<std::string, std::string> download_names_;
  std::map<std::string, app::ChosenEntries> chosen_;  // by search button
  const vcl::TForm* chosen_form_{nullptr};
};

}  // namespace

int run_session_worker(app::Settings settings, const std::filesystem::path& program_dir, std::istream& in, int out_fd) {
  LineOut out(out_fd);
  std::string user;
  std::string password;
  std::string address;
  if (!read_line(in, user) || !read_line(in, password) || !read_line(in, address)) return 2;
  // The embedded engine has no login; a server's is the user's own.
  if (settings.database.engine != "sqlite") {
    settings.database.user = user;
    settings.database.password = password;
  }
  password.assign(password.size(), '\0');
  settings.remote_address = address;

  const auto scratch = base::make_private_directory({}, "vmq35000-web-");
  if (scratch.path.empty()) {
    out.write(one_field("login_error", "A pasta de trabalho da sessão não pôde ser criada."));
    return 1;
  }
  struct RemoveScratch {
    std::filesystem::path path;
    ~RemoveScratch() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } remove_scratch{scratch.path};
  app::remove_at_interrupt(scratch.path);
  settings.reports.print_pdf = scratch.path / "print.pdf";
  settings.reports.preview_dir = scratch.path / "preview";

  app::drop_font_support_warnings();
  app::GuiOnDemand qt;
  if (settings.database.engine != "sqlite") qt.ensure();
  app::pin_locale();
  app::HeadlessFrontEnd front;
  // A list of 100,000 services reaches the page a page of rows at a time,
  // never whole in a state line.
  front.record_search_rows(false);
  front.before_saving([&qt](const std::string& name) {
    if (app::saves_paged_output(name)) qt.ensure();
  });
  std::ostringstream progress;
  app::HeadlessReportFrontEnd report_front(progress, app::shipped_files(program_dir).printer_library,
                                           [&qt] { qt.ensure(); });
  report_front.tell_cancels();
  ChoiceWatch choices(front);
  vcl::Application().SetFrontEnd(&choices);
  host::report::SetReportFrontEnd(&report_front);
  struct StopHost {
    ~StopHost() { app::stop_host(); }
  } stop_host;
  try {
    app::start_host(settings);
  } catch (const std::exception& error) {
    out.write(one_field("login_error", host::EchoMessage(error.what())));
    return 1;
  }
  std::optional<app::ModuleLoader> module;
  try {
    module.emplace(settings.module_path);
  } catch (const app::ModuleError& error) {
    out.write(one_field("login_error", host::EchoMessage(error.what())));
    return 1;
  }
  std::ostringstream state_out;
  std::ostringstream notes;
  // A run's progress reaches the page while the run goes on: a new page,
  // or rows read, told as one line each (the server keeps the last).
  report_front.on_progress(
      [&out, last_page = -1, last_rows = std::int64_t{-1}](std::int64_t rows, int page, int pages) mutable {
        if (page == last_page && (page != 0 || rows - last_rows < 1000)) return;
        last_page = page;
        last_rows = rows;
        app::JsonWriter json;
        json.begin_object().key("progress").begin_object();
        json.key("rows").value(rows).key("page").value(page).key("pages").value(pages);
        json.end_object().end_object();
        try {
          out.write(json.text());
        } catch (const std::exception&) {
          // The server went away: the run ends on its own.
        }
      });
  // The designer's "Dados", read-only: the first rows of each query with
  // the screen's filters, shown before the designer offers a new variant.
  report_front.on_design([&out](host::report::ReportDesigner& designer) {
    const auto previews = designer.preview_data();
    app::JsonWriter json;
    json.begin_object().key("title").value(designer.definition().title).key("queries").begin_array();
    for (std::size_t i = 0; i < previews.size(); ++i) {
      const auto& preview = previews[i];
      json.begin_object().key("name").value(preview.name).key("sql").value(designer.query_sql(i));
      json.key("columns").begin_array();
      for (const auto& column : preview.columns) json.value(column);
      json.end_array().key("rows").begin_array();
      for (const auto& row : preview.rows) {
        json.begin_array();
        for (const auto& cell : row) json.value(cell);
        json.end_array();
      }
      json.end_array().key("total_rows").value(preview.total_rows).end_object();
    }
    json.end_array().end_object();
    out.write("D\t" + json.text());
  });
  app::Driver driver(*module, front, report_front, state_out, notes);
  out.write(R"({"ready":true})");
  // For the whole life of the worker an interrupt from the server cancels
  // the running report, never the session: the server ends a worker by
  // closing its input.
  app::cancel_runs_through_progress();
  Session session(driver, front, choices, notes, in, out, scratch.path);
  session.run();
  return 0;
}

}  // namespace web
