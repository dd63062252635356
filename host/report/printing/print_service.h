#pragma once
// The system's print service (CUPS), asked what Qt's print engine does not
// tell: whether the service answers, whether a queue takes jobs and why
// not, and whether a job sent to it was taken. The engine hands its file
// to the service and drops the answer; a refused job would otherwise be
// reported as printed.
#include <string>

namespace host::report::printing {

// Throws ReportError naming the print service when it does not answer,
// or the queue when the service does not know it or the queue refuses
// jobs (with the reason the queue gives).
void check_queue_accepts(const std::string& queue);

// Empty when `queue` prints; when it is paused or stopped (cupsdisable),
// the warning that the job waits there, with the queue's reason.
std::string held_queue_message(const std::string& queue);

// The newest job the service holds for `queue` (0 when none): a job sent
// after it has a greater number.
int newest_job(const std::string& queue);

// The service's answer to the last request this thread made (the engine
// makes its own on the thread that ends the painting): empty when it
// was accepted, else its reason.
std::string last_refusal();

// After a job titled `title` went to `queue`: throws ReportError with
// the service's reason (`refusal`, else the queue's) when the service holds
// no job of that title newer than `before`.
void check_job_taken(const std::string& queue, int before, const std::string& title, const std::string& refusal);

}  // namespace host::report::printing
