// The thread a Firebird or ODBC connection lives on: calls run there in
// order, errors come back to the caller, a busy thread keeps the caller's
// own reads off the client, and a call the server never answers is given
// up after a cancel without the caller waiting for it. Each task that
// "hangs" waits on a latch the test opens, so no case depends on speed.
#include <QtTest>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "apps/desktop/connection_thread.h"

namespace {

using desktop::ConnectionThread;
using desktop::ThreadWaitCalls;
using desktop::ThreadWaitTimes;

constexpr ThreadWaitTimes kQuick{std::chrono::milliseconds(1), std::chrono::milliseconds(0),
                                 std::chrono::milliseconds(0)};

ThreadWaitCalls going_on() {
  return {[] { return true; }, [] {}, [] {}};
}

}  // namespace

class ConnectionThreadTest : public QObject {
  Q_OBJECT

 private slots:
  void calls_run_on_one_thread_in_order();
  void an_error_reaches_the_caller();
  void a_busy_thread_keeps_the_callers_reads_off_the_client();
  void an_unanswered_cancel_gives_the_call_up();
};

void ConnectionThreadTest::calls_run_on_one_thread_in_order() {
  ConnectionThread thread;
  std::vector<int> order;
  std::vector<std::thread::id> where;
  for (int i = 0; i < 3; ++i)
    thread.post([&order, &where, i] {
      order.push_back(i);
      where.push_back(std::this_thread::get_id());
    });
  thread.run(
      [&] {
        order.push_back(3);
        where.push_back(std::this_thread::get_id());
      },
      going_on());
  QCOMPARE(order, (std::vector<int>{0, 1, 2, 3}));
  for (const auto id : where) {
    QCOMPARE(id, where.front());
    QVERIFY(id != std::this_thread::get_id());
  }
}

void ConnectionThreadTest::an_error_reaches_the_caller() {
  ConnectionThread thread;
  QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                           thread.run([] { throw std::runtime_error("the server said no"); }, going_on()));
  // The thread goes on serving.
  bool ran = false;
  thread.run([&ran] { ran = true; }, going_on());
  QVERIFY(ran);
}

void ConnectionThreadTest::a_busy_thread_keeps_the_callers_reads_off_the_client() {
  ConnectionThread thread;
  std::promise<void> open;
  std::shared_future<void> latch = open.get_future().share();
  std::promise<void> started;
  thread.post([latch, &started] {
    started.set_value();
    latch.wait();
  });
  started.get_future().wait();
  bool read_here = false;
  QVERIFY(!thread.run_here_if_idle([&read_here] { read_here = true; }));
  QVERIFY(!read_here);
  open.set_value();
  thread.run([] {}, going_on());
  QVERIFY(thread.run_here_if_idle([&read_here] { read_here = true; }));
  QVERIFY(read_here);
}

void ConnectionThreadTest::an_unanswered_cancel_gives_the_call_up() {
  std::promise<void> open;
  std::shared_future<void> latch = open.get_future().share();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::atomic<int> cancels{0}, cuts{0};
  {
    ConnectionThread thread;
    const auto outcome = thread.run(
        [latch, ended] {
          latch.wait();  // a server that never answers, until the test says so
          *ended = true;
        },
        {[] { return false; }, [&cancels] { ++cancels; }, [&cuts] { ++cuts; }}, kQuick);
    QVERIFY(outcome.cancelled);
    QVERIFY(outcome.given_up);
    QCOMPARE(cancels.load(), 1);
    QCOMPARE(cuts.load(), 1);
    QVERIFY(!*ended);
    // Leaving the scope does not wait for the call given up.
  }
  open.set_value();
  QTRY_VERIFY(ended->load());
}

QTEST_GUILESS_MAIN(ConnectionThreadTest)
#include "connection_thread_test.moc"
