/*
 * Moves a report run's visitor calls to a second thread. On the run's thread, begin(), row() and
 * end() turn into messages in a short queue; work() takes them out in order and deliver() repeats
 * them on the output. mutex_ guards the queue, the spare batches, error_ and the two flags, while
 * filling_ and groups_ are touched by the run's thread alone. One condition variable serves both
 * directions, so every wait tests its own condition again.
 */
#include "host/report/engine/row_handoff.h"

#include <algorithm>

#include "host/report/engine/value_format.h"

namespace host::report::detail {
namespace {

// Small enough to stay in the caches and bound what waits; large enough
// that handing a batch over costs nothing beside its rows.
constexpr std::size_t kRowsPerBatch = 1024;
constexpr std::size_t kTextPerBatch = 256 * 1024;
constexpr std::size_t kBatchesWaiting = 4;

}  // namespace

std::int64_t execute_streamed(ReportRun& run, RunVisitor& output, RowHandoff::Columns columns, std::size_t cpus) {
  if (cpus <= 1) return run.execute(output);
  RowHandoff handoff(run, output, columns);
  return run.execute(handoff);
}

// thread_ must stay the last member declared: work() may run at once, and the mutex, queue and
// flags it uses have to be built by then.
RowHandoff::RowHandoff(const ReportRun& run, RunVisitor& output, Columns columns)
    : run_(run), output_(output), columns_(columns), thread_([this] { work(); }) {}

RowHandoff::~RowHandoff() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  // A message being delivered is finished first; those still queued are dropped, because work()
  // tests stop_ before it takes one.
  thread_.join();
}

void RowHandoff::begin() {
  // The flat columns are known from here on; a number only a number
  // format reads is not turned into text.
  uses_.clear();
  for (const auto& bound : columns_ == Columns::Flat ? run_.flat_columns() : run_.body_columns()) {
    if (bound.index < 0) continue;
    const auto column = static_cast<std::size_t>(bound.index);
    if (uses_.size() <= column) uses_.resize(column + 1, RowBatch::Use::None);
    const auto use = shows_number(*bound.column) ? RowBatch::Use::Number : RowBatch::Use::Text;
    // A column bound more than once keeps the greater Use, whatever order its bounds come in.
    uses_[column] = std::max(uses_[column], use);
  }
  filling_ = RowBatch(uses_);
  groups_.clear();
  send({Message::Kind::Begin, {}, {}, {}});
}

void RowHandoff::group_header(std::size_t level, const std::string& text) { group_event(true, level, text); }
void RowHandoff::group_footer(std::size_t level, const std::string& text) { group_event(false, level, text); }

void RowHandoff::group_event(bool header, std::size_t level, const std::string& text) {
  // The event's place is the number of rows already in the batch. Once 1024 rows have been sent,
  // the next footer gets 0 and comes before the following batch's first row.
  groups_.push_back({header, level, filling_.rows(), text});
}

void RowHandoff::row(const RowView& row) {
  filling_.add(row.cells(), row.index());
  if (filling_.rows() >= kRowsPerBatch || filling_.text_bytes() >= kTextPerBatch) send_rows();
}

void RowHandoff::send_rows() {
  send({Message::Kind::Rows, std::exchange(filling_, fresh_batch()), std::exchange(groups_, {}), {}});
}

void RowHandoff::end(const std::string& footer) {
  // The last groups' footers come after the last row.
  if (filling_.rows() > 0 || !groups_.empty()) send_rows();
  send({Message::Kind::End, {}, {}, footer});
  std::unique_lock lock(mutex_);
  // Queuing End is not enough, as the output may still be writing. After a failure ended_ is never
  // set, so error_ has to end the wait too.
  changed_.wait(lock, [this] { return ended_ || error_; });
  if (error_) std::rethrow_exception(error_);
}

RowBatch RowHandoff::fresh_batch() {
  const std::lock_guard lock(mutex_);
  if (spare_.empty()) return RowBatch(uses_);
  auto batch = std::move(spare_.back());
  spare_.pop_back();
  return batch;
}

void RowHandoff::send(Message message) {
  std::unique_lock lock(mutex_);
  // Begin and End count towards the limit as well. A failed work() has returned and empties the
  // queue no more, so error_ must also wake this wait.
  changed_.wait(lock, [this] { return queue_.size() < kBatchesWaiting || error_; });
  if (error_) std::rethrow_exception(error_);
  queue_.push_back(std::move(message));
  lock.unlock();
  changed_.notify_all();
}

void RowHandoff::deliver(Message& message) {
  switch (message.kind) {
    case Message::Kind::Begin:
      output_.begin();
      break;
    case Message::Kind::Rows: {
      auto group = message.groups.begin();
      auto groups_before = [&](std::size_t row) {
        for (; group != message.groups.end() && group->before <= row; ++group) {
          if (group->header)
            output_.group_header(group->level, group->text);
          else
            output_.group_footer(group->level, group->text);
        }
      };
      for (std::size_t i = 0; i < message.rows.rows(); ++i) {
        groups_before(i);
        const auto cells = message.rows.row(i);
        output_.row(RowView(cells, cells.index()));
      }
      // Events told after the last row: in a batch of 2 rows they have `before` 2, which no i of
      // the loop reaches.
      groups_before(message.rows.rows());
      break;
    }
    case Message::Kind::End:
      output_.end(message.footer);
      break;
  }
}

void RowHandoff::work() {
  for (;;) {
    Message message;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      message = std::move(queue_.front());
      queue_.pop_front();
    }
    changed_.notify_all();
    try {
      deliver(message);
    } catch (...) {
      {
        const std::lock_guard lock(mutex_);
        error_ = std::current_exception();
      }
      changed_.notify_all();
      return;
    }
    const std::lock_guard lock(mutex_);
    if (message.kind == Message::Kind::End) {
      ended_ = true;
      changed_.notify_all();
      return;
    }
    if (message.kind == Message::Kind::Rows) {
      message.rows.clear();
      spare_.push_back(std::move(message.rows));
    }
  }
}

}  // namespace host::report::detail
