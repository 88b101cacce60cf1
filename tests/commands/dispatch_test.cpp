// ctest-label: commands
#include "commands/dispatch.hpp"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include <boost/asio/thread_pool.hpp>

#include "commands/table.hpp"
#include "logging/log.hpp"

namespace {

namespace asio = boost::asio;
using commands::Call;
using commands::CommandEntry;
using commands::Context;
using commands::Reply;
using commands::Runs;

// Gathers the replies of one call. The sink captures a bare pointer to this object, so the object
// must outlive every reply, and each call needs a fresh one because a promise can be fulfilled
// only once.
struct Collected {
  std::promise<Reply> promise;
  std::atomic<int> count{0};
  commands::ReplySink sink() {
    return [this](Reply r) {
      // fetch_add returns the old count, so only the first reply fills the promise. A second one
      // is still counted, where set_value would have thrown, and a test can then report it through
      // the count.
      if (count.fetch_add(1) == 0) promise.set_value(std::move(r));
    };
  }
};

// Near misses of a real name (other case, trailing space, cut short, extended) must not match. For
// each, dispatch_command returns false and leaves the sink alone, while dispatch_or_reject answers
// through that same sink.
TEST(Dispatch, UnknownNamesAreLeftToTheShell) {
  asio::thread_pool pool(1);
  const Context context{pool.get_executor(), nullptr, nullptr};
  const char* names[] = {"helix_Snapshot", "helix_snapshot ", "HELIX_SNAPSHOT", "helix_sn",
                         "", "x", "helix_snapshot_and_more_more_", "no_such_command"};
  for (const char* name : names) {
    Collected c;
    EXPECT_FALSE(commands::dispatch_command(context, name, json::Value::object(), c.sink())) << name;
    // A reply here would use up the promise, and the text checked below would then not be that of
    // dispatch_or_reject.
    EXPECT_EQ(c.count.load(), 0) << name;
    commands::dispatch_or_reject(context, name, json::Value::object(), c.sink());
    const Reply r = c.promise.get_future().get();
    EXPECT_EQ(r.kind, Reply::Kind::TextRejection);
    EXPECT_EQ(r.text, std::string("Command ") + name + " not found");
  }
}

// Both pointers in the context are null, so the command is known but has nothing to work on:
// dispatch still returns true, and the failure arrives as a reply.
TEST(Dispatch, MissingStateIsTheBridgesRejection) {
  asio::thread_pool pool(1);
  const Context context{pool.get_executor(), nullptr, nullptr};
  Collected c;
  ASSERT_TRUE(commands::dispatch_command(context, "helix_history", json::Value::object(), c.sink()));
  // Sync commands have replied by the time dispatch returns.
  ASSERT_EQ(c.count.load(), 1);
  const Reply r = c.promise.get_future().get();
  EXPECT_EQ(r.kind, Reply::Kind::TextRejection);
  EXPECT_EQ(r.text, "state not managed for field `history` on command `helix_history`");
}

Reply throws_sync(Call&) { throw std::runtime_error("boom"); }
boost::asio::awaitable<Reply> throws_task(Call&) {
  throw std::runtime_error("boom");
  // Never reached, but the co_return makes this function a coroutine. Without it the exception
  // would leave the plain call instead of surfacing when the awaitable is run.
  co_return Reply::json(nullptr);
}
boost::asio::awaitable<Reply> answers_task(Call& call) {
  // The argument is read only once the coroutine runs; a lost argument would show up as "none".
  co_return Reply::json(call.args().required<std::string>("word").value_or("none"));
}

TEST(Dispatch, ABodyThatThrowsStillRepliesOnce) {
  asio::thread_pool pool(2);
  const Context context{pool.get_executor(), nullptr, nullptr};
  // Entries built by hand go straight to run_entry, so no throwing command has to be in the real
  // table. Each fills only the body pointer that matches its Runs value.
  const CommandEntry sync{"test_sync_throws", Runs::Sync, false, throws_sync, nullptr};
  const CommandEntry task{"test_task_throws", Runs::Task, false, nullptr, throws_task};
  for (const auto* entry : {&sync, &task}) {
    // A new capture for each entry keeps the count of one line below from including the previous
    // entry's failure.
    logging::Capture capture;
    Collected c;
    commands::run_entry(*entry, context, std::string(entry->name), json::Value::object(), c.sink());
    const Reply r = c.promise.get_future().get();
    EXPECT_EQ(c.count.load(), 1);
    EXPECT_EQ(r.kind, Reply::Kind::Rejection);
    EXPECT_EQ(r.value["code"], "invalid");
    const auto lines = capture.lines("dorvane_lib::commands");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, std::string(entry->name) + " failed unexpectedly: boom");
  }
}

TEST(Dispatch, TaskCommandsOwnTheirArguments) {
  asio::thread_pool pool(2);
  const Context context{pool.get_executor(), nullptr, nullptr};
  const CommandEntry task{"test_task_answers", Runs::Task, false, nullptr, answers_task};
  // Declared outside the inner block because the reply may come after that block has ended, and
  // the sink still points here.
  Collected c;
  {
    json::Value args = json::Value::object();
    args["word"] = "kept";
    std::string name = "test_task_answers";
    commands::run_entry(task, context, name, std::move(args), c.sink());
  }  // the caller's copies are gone before the task runs
  const Reply r = c.promise.get_future().get();
  EXPECT_EQ(r.kind, Reply::Kind::Json);
  EXPECT_EQ(r.value, "kept");
}

}  // namespace

#include "helix/session/session.hpp"
#include "kit/io_thread.hpp"
#include "kit/session_fakes.hpp"

namespace {

// Asks for the snapshot twice: both calls must give the same text, yet the log line may appear
// only after the first.
TEST(Dispatch, SnapshotIsInlineAndLogsTheInterfaceOnce) {
  kit::IoThread io{1};
  helix::session::Session::Parts parts;
  parts.planner = [] { return helix::discovery::Plan{}; };
  parts.store = std::make_unique<kit::SessionMemoryStore>(
      std::make_shared<kit::SessionMemoryStore::Record>());
  parts.listener = [](const helix::session::Snapshot&) {};
  // The run loop is never started: the session stays in its initial state.
  auto started = helix::session::Session::create(io.executor(), std::move(parts));
  const Context context{io.executor(), started.session, nullptr};
  logging::Capture capture;
  for (int i = 0; i < 2; ++i) {
    Collected c;
    ASSERT_TRUE(commands::dispatch_command(context, "helix_snapshot", json::Value::object(), c.sink()));
    // Asserted before the future is read, since get would block forever if no reply had come.
    ASSERT_EQ(c.count.load(), 1);  // replied before dispatch returned
    const Reply r = c.promise.get_future().get();
    EXPECT_EQ(r.kind, Reply::Kind::JsonText);
    // Compared as exact text, so the order of the members and the explicit nulls are part of what
    // is checked.
    EXPECT_EQ(r.text,
              R"({"phase":"searching","device":null,"status":null,"candidates":[],"scan":null,"hint":null,"retryAt":null})");
  }
  const auto up = capture.lines("dorvane_lib::commands");
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].message, "The interface is up.");

  Collected rescan;
  // The run loop is not running here either, so this null reply cannot depend on a search being
  // carried out.
  ASSERT_TRUE(commands::dispatch_command(context, "helix_rescan", json::Value::object(), rescan.sink()));
  EXPECT_TRUE(rescan.promise.get_future().get().value.is_null());
}

TEST(Dispatch, RescanRepliesNullAtOnceWhileASearchRuns) {
  kit::SessionRig rig;
  // The search is set to take an hour so that it is still under way when the rescan arrives.
  rig.units().search_always({.takes = std::chrono::hours(1)});
  rig.start();
  ASSERT_EQ(rig.units().count(kit::SessionFakeUnits::Call::Kind::FindUnits), 1u);
  ASSERT_EQ(rig.session().snapshot().phase, helix::session::Phase::searching);

  // This shared_ptr shares ownership with an empty one, so it points at the rig's session without
  // owning it and will not delete it. The rig must therefore outlive the context.
  const Context context{rig.session().executor(), std::shared_ptr<helix::session::Session>(
                                                      std::shared_ptr<void>{}, &rig.session()),
                        nullptr};
  Collected rescan;
  ASSERT_TRUE(commands::dispatch_command(context, "helix_rescan", json::Value::object(), rescan.sink()));
  ASSERT_EQ(rescan.count.load(), 1);  // replied before dispatch returned
  const Reply r = rescan.promise.get_future().get();
  EXPECT_EQ(r.kind, Reply::Kind::Json);
  EXPECT_TRUE(r.value.is_null());

  // The request reached the run loop: the running search gave way to a new one.
  rig.time().settle();
  const auto searches = rig.units().calls(kit::SessionFakeUnits::Call::Kind::FindUnits);
  // One search from the start and one from the rescan; the first must also carry a cancellation
  // time, which shows it was stopped and not left running beside the second.
  ASSERT_EQ(searches.size(), 2u);
  EXPECT_TRUE(searches[0].cancelled_at.has_value());
}

}  // namespace
