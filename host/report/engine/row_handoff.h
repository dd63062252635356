#pragma once
// Runs a streamed output (CSV, XLSX, HTML) on a thread of its own while the
// run's thread steps the statement: the run's thread copies each row into a
// batch and queues it; the output's thread formats and writes. Everything
// of the run itself (the steps with their busy handler, progress and
// cancel, the group breaks and their texts) stays on the run's thread, in
// its order; the output sees begin(), its group headers and footers (when
// it takes_groups()), its rows and end() in their order, on its thread, and
// nothing else (no replay, no summary's totals).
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
  // The columns the output reads of each row.
  enum class Columns { Flat, Body };
  // `output` must outlive this object; its calls run on the new thread.
  RowHandoff(const ReportRun& run, RunVisitor& output, Columns columns = Columns::Flat);
  ~RowHandoff() override;
  RowHandoff(const RowHandoff&) = delete;
  RowHandoff& operator=(const RowHandoff&) = delete;

  void begin() override;
  void group_header(std::size_t level, const std::string& text) override;
  void row(const RowView& row) override;
  void group_footer(std::size_t level, const std::string& text) override;
  bool takes_groups() const override { return output_.takes_groups(); }
  // Returns once the output has ended; throws the output's error.
  void end(const std::string& footer) override;

 private:
  // A group header or footer, told before the batch's row `before`.
  struct GroupEvent {
    bool header{true};
    std::size_t level{0};
    std::size_t before{0};
    std::string text;
  };
  struct Message {
    enum class Kind { Begin, Rows, End } kind{Kind::Rows};
    RowBatch rows;
    std::vector<GroupEvent> groups;
    std::string footer;
  };
  void group_event(bool header, std::size_t level, const std::string& text);
  void send_rows();
  void send(Message message);
  void work();
  void deliver(Message& message);
  RowBatch fresh_batch();

  const ReportRun& run_;
  RunVisitor& output_;
  Columns columns_;
  std::vector<RowBatch::Use> uses_;
  RowBatch filling_;
  std::vector<GroupEvent> groups_;  // of the rows being filled

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Message> queue_;
  std::vector<RowBatch> spare_;  // written batches, for their buffers
  std::exception_ptr error_;
  bool stop_{false};
  bool ended_{false};
  std::thread thread_;
};

// The run's rows into a streamed output: with a second CPU to use
// (`cpus`, the process's usable CPUs unless told), through a RowHandoff, the
// output formatting beside the statement; with one, on the run's thread,
// where a thread of its own would only wait for that one core and copy
// every row to do so.
std::int64_t execute_streamed(ReportRun& run, RunVisitor& output, RowHandoff::Columns columns, std::size_t cpus);

}  // namespace host::report::detail
