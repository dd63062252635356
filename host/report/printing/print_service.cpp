/*
 * Asks CUPS about a queue and its jobs and turns the answers into Portuguese messages or
 * ReportErrors. Apart from last_refusal, the public functions open a connection of their own and
 * close it on return. Around a print the order matters: check_queue_accepts, newest_job for the
 * number to compare with, the job itself, then last_refusal at once, because a later CUPS request
 * on the same thread replaces the error it reads. check_job_taken follows, and held_queue_message
 * comes last, for a job that was taken but waits.
 */
#include "host/report/printing/print_service.h"

#include <cups/cups.h>

#include <memory>

#include "host/report/engine/report_error.h"
#include "host/report/engine/system_error_text.h"

namespace host::report::printing {
namespace {

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;
using Response = std::unique_ptr<ipp_t, IppDelete>;

// The service's and the system's texts are English: they follow a whole
// Portuguese sentence as what the service said, never inside one.
std::string service_reason(const char* text) {
  // A std::string must not be built from a null pointer.
  const std::string reason = text != nullptr ? text : "";
  // The leading space lets callers append the result straight after a finished sentence; without a
  // text nothing is added.
  return reason.empty() ? std::string() : " " + with_reason("Resposta do serviço", reason);
}

// A connection to the service, or the message that says it does not answer.
Connection connect_to_service() {
  // Blocking, over IPv4 or IPv6 (AF_UNSPEC), and given up after 30000 ms.
  Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr));
  if (!http) {
    throw ReportError("O serviço de impressão (CUPS) não está respondendo em '" + std::string(cupsServer()) +
                      "'. Verifique se ele está em execução." + service_reason(cupsLastErrorString()));
  }
  return http;
}

std::string printer_uri(const std::string& queue) {
  char uri[1024];
  // The coding flag percent-encodes the parts, so a space in a queue name becomes %20 and the URI
  // stays valid.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   queue.c_str());
  return uri;
}

// An attribute the response leaves out keeps its default here: such a queue counts as accepting
// and not stopped.
struct QueueState {
  bool found{false};
  bool accepting{true};
  bool stopped{false};  // paused (cupsdisable): jobs wait in the queue
  std::string reason;   // the queue's own message, else its state reasons
};

QueueState queue_state(http_t* http, const std::string& queue) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri(queue).c_str());
  static const char* const kWanted[] = {"printer-is-accepting-jobs", "printer-state", "printer-state-message",
                                        "printer-state-reasons"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, kWanted);
  const Response response(cupsDoRequest(http, request, "/"));  // takes the request
  QueueState state;
  if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    // An unknown queue is an answer, not a failure: it returns with found false, and the caller
    // decides. check_queue_accepts throws for it, held_queue_message stays silent.
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return state;
    throw ReportError("O serviço de impressão (CUPS) não informou o estado da impressora '" + queue + "'." +
                      service_reason(cupsLastErrorString()));
  }
  state.found = true;
  if (ipp_attribute_t* accepting = ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
    state.accepting = ippGetBoolean(accepting, 0) != 0;
  if (ipp_attribute_t* printer_state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM))
    state.stopped = ippGetInteger(printer_state, 0) == IPP_PSTATE_STOPPED;
  if (ipp_attribute_t* message = ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT)) {
    if (const char* text = ippGetString(message, 0, nullptr); text != nullptr) state.reason = text;
  }
  // The state reasons serve only when the queue has no message. "none" is skipped, so alone it
  // leaves the reason empty; "media-empty" and "toner-low" give "media-empty, toner-low".
  if (state.reason.empty()) {
    if (ipp_attribute_t* reasons = ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
      for (int i = 0; i < ippGetCount(reasons); ++i) {
        const std::string reason = ippGetString(reasons, i, nullptr);
        if (reason == "none") continue;
        state.reason += (state.reason.empty() ? "" : ", ") + reason;
      }
    }
  }
  return state;
}

std::string refused_message(const std::string& queue, const std::string& reason) {
  return with_reason("A impressora '" + queue + "' não está aceitando trabalhos", reason);
}

}  // namespace

void check_queue_accepts(const std::string& queue) {
  const auto http = connect_to_service();
  const auto state = queue_state(http.get(), queue);
  if (!state.found) throw ReportError("A impressora '" + queue + "' não foi encontrada.");
  if (!state.accepting) throw ReportError(refused_message(queue, state.reason));
}

std::string held_queue_message(const std::string& queue) {
  const auto http = connect_to_service();
  const auto state = queue_state(http.get(), queue);
  if (!state.found || !state.stopped) return {};
  return "A impressora '" + queue + "' está pausada" + (state.reason.empty() ? "" : ": " + state.reason) +
         ". O trabalho ficou na fila e só será impresso quando ela for retomada.";
}

int newest_job(const std::string& queue) {
  const auto http = connect_to_service();
  cups_job_t* jobs = nullptr;
  // The 0 asks for every user's jobs, and finished ones are included. On failure the count is -1,
  // the loop does not run and the result is 0.
  const int count = cupsGetJobs2(http.get(), &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  int newest = 0;
  for (int i = 0; i < count; ++i) newest = std::max(newest, jobs[i].id);
  cupsFreeJobs(count, jobs);
  return newest;
}

std::string last_refusal() {
  return cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE ? std::string(cupsLastErrorString()) : std::string();
}

void check_job_taken(const std::string& queue, int before, const std::string& title, const std::string& refusal) {
  const auto http = connect_to_service();
  cups_job_t* jobs = nullptr;
  // Finished jobs must be listed too: a short one may have left the active list before this runs.
  const int count = cupsGetJobs2(http.get(), &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  bool taken = false;
  // Both tests are needed: a newer number may be another user's job, and an equal title an earlier
  // print of the same report. With before = 41, job 42 of this title counts and job 41 does not.
  for (int i = 0; i < count; ++i)
    taken = taken || (jobs[i].id > before && jobs[i].title != nullptr && title == jobs[i].title);
  cupsFreeJobs(count, jobs);
  if (taken) return;
  // The service's refusal is its own English text; the queue's message is
  // the one its administrator wrote.
  const std::string sentence = "A impressora '" + queue + "' não aceitou o trabalho";
  // The refusal of the request comes first; the queue is asked for its reason only when there is
  // none.
  if (!refusal.empty()) throw ReportError(sentence + "." + service_reason(refusal.c_str()) + " Nada foi impresso.");
  throw ReportError(with_reason(sentence, queue_state(http.get(), queue).reason) + " Nada foi impresso.");
}

}  // namespace host::report::printing
