#pragma once
// Runs a flat output (CSV, XLSX) on a thread of its own while the run's
// thread steps the statement: the run's thread copies each row into a batch
// and queues it; the output's thread formats and writes. Everything of the
// run itself (the steps with their busy handler, progress and cancel, the
// group breaks) stays on the run's thread, in its order; the output sees
// begin(), its rows and end() in their order, on its thread, and nothing
// else (the flat outputs take no group or total events).
//
// At most a few batches wait, so memory stays bounded however fast the
// statement runs. The output's error (a full disk) ends the run on its
// thread at the next batch, or at the end, with the output's own message.
// A run that ends otherwise (a cancel, a query error) stops the output's
// thread before anything is destroyed.
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "host/report/engine/report_run.h"
#include "host/report/engine/row_batch.h"

namespace host::report::detail {

class RowHandoff final : public RunVisitor {
 public:
  // `output` must outlive this object; its calls run on the new thread.
  RowHandoff(const ReportRun& run, RunVisitor& output);
  ~RowHandoff() override;
  RowHandoff(const RowHandoff&) = delete;
  RowHandoff& operator=(const RowHandoff&) = delete;

  void begin() override;
  void row(const RowView& row) override;
  // Returns once the output has ended; throws the output's error.
  void end(const std::string& footer) override;

 private:
  struct Message {
    enum class Kind { Begin, Rows, End } kind{Kind::Rows};
    RowBatch rows;
    std::string footer;
  };
  void send(Message message);
  void work();
  RowBatch fresh_batch();

  const ReportRun& run_;
  RunVisitor& output_;
  std::vector<RowBatch::Use> uses_;
  RowBatch filling_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Message> queue_;
  std::vector<RowBatch> spare_;  // written batches, for their buffers
  std::exception_ptr error_;
  bool stop_{false};
  bool ended_{false};
  std::thread thread_;
};

}  // namespace host::report::detail
