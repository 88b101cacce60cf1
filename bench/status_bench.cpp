// What a status poll costs on top of plain JSON work: reading the reply into
// a Status and writing the snapshot's status JSON, against a bare parse and
// dump of the same bytes. Prints the ratio for a typical reply and for a
// 1 MiB one, for both ways of writing a status: write_json, the program's
// (goal: at most 1.5), and to_json with json::dump, for comparison. Then the
// snapshot holding that status on its way to the page, as the text the page
// is sent (the helix_snapshot reply and the "helix:state" event), and a
// poll's whole way from the unit's reply to that event, against the same
// bare parse and dump (goal: at most 1.5). Built without the desktop
// program, the snapshot's text stands in for the page's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "helix/model/status.hpp"
#include "helix/session/snapshot.hpp"
#include "json/json.hpp"
#include "kit/session_fakes.hpp"
#include "rounds.hpp"
#ifdef DORVANE_SHELL_BUILT
#include "shell/bridge_protocol.hpp"
#endif

namespace {

const std::string kTypical = R"({"version":"2.14.3","ssid":"HomeNet","ip":"192.168.1.50",)"
    R"("update":"","zone":"Kitchen","zones":["Kitchen","Lounge","Garden"],"Source":"SD",)"
    R"("Volume":42,"Playing":1,"SDMounted":1,"cdReady":0,"Artist":"Simon &amp; Garfunkel",)"
    R"("Album":"Bookends","Track":"Mrs. Robinson","artFlag":1,)"
    R"("artUrl":"http://192.168.1.50/art/current.jpg?t=17","qfd":1234.5,"duration":30,)"
    R"("snippetRate":1,"breadcrumbs":"Top>Genres>Jazz","station":"",)"
    R"("favourites":[{"name":"Jazz &amp; Blues FM","logo":"https://logos.example/jb.png"},)"
    R"({"name":"BBC Radio 3","logo":"https://logos.example/r3.png"},)"
    R"({"name":"Classic FM","logo":"https://logos.example/cfm.png"}],)"
    R"("eq":{"bass":0,"treble":2,"balance":0},"uptime":183726,"wifiStrength":-51})";

// A typical reply grown to 1 MiB: half of it a long favourites list, which
// the status reads and writes a second time, half a queue it only keeps in
// raw.
std::string large_reply() {
  std::string favs, queue;
  for (int i = 0; favs.size() < 512 * 1024; ++i) {
    if (i) favs.push_back(',');
    favs.append(R"({"name":"Station )").append(std::to_string(i));
    favs.append(R"( &amp; friends","logo":"https://logos.example/s)").append(std::to_string(i));
    favs.append(R"(.png","type":"station"})");
  }
  for (int i = 0; queue.size() < 512 * 1024; ++i) {
    if (i) queue.push_back(',');
    queue.append(R"({"id":)").append(std::to_string(3000000 + i));
    queue.append(R"(,"title":"Track number )").append(std::to_string(i));
    queue.append(R"(","artist":"Some Artist","length":245.5,"rated":true})");
  }
  std::string text = kTypical;
  text.erase(text.find(R"(,"favourites")"), std::string::npos);
  return text + R"(,"favourites":[)" + favs + R"(],"queue":[)" + queue + "]}";
}

const std::string& reply_for(int which) {
  static const std::string large = large_reply();
  return which == 0 ? kTypical : large;
}

void BM_Bare(benchmark::State& state) {
  const std::string& bytes = reply_for(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    json::Value v = json::Value::parse(bytes);
    std::string out = json::dump(v);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Status(benchmark::State& state) {
  const std::string& bytes = reply_for(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto v = json::parse(bytes);
    auto s = helix::model::Status::from_json(std::move(*v));
    std::string out = json::dump(s->to_json());
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The same, written with write_json, which leaves raw where it is.
void BM_StatusWritten(benchmark::State& state) {
  const std::string& bytes = reply_for(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto v = json::parse(bytes);
    auto s = helix::model::Status::from_json(std::move(*v));
    std::string out;
    s->write_json(out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The session's snapshot once connected to the unit that sent the reply.
const helix::session::Snapshot& snapshot_for(int which) {
  static const auto make = [](int w) {
    helix::session::Snapshot s;
    s.phase = helix::session::Phase::connected;
    s.device = helix::model::DeviceAddr{"192.168.1.50", 80};
    s.status = helix::model::Status::from_json(*json::parse(reply_for(w)));
    return s;
  };
  static const helix::session::Snapshot snapshots[] = {make(0), make(1)};
  return snapshots[which];
}

// The reply to helix_snapshot as the page is sent it: the session's state
// written as text, in the reply's envelope.
void BM_SnapshotReply(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  kit::SessionRig rig;
  rig.session().update([&](helix::session::Snapshot& s) { s = snapshot_for(which); });
  for (auto _ : state) {
#ifdef DORVANE_SHELL_BUILT
    std::string out = shell::reply_envelope(commands::Reply::json_text(rig.session().snapshot_text()));
#else
    std::string out = rig.session().snapshot_text();
#endif
    benchmark::DoNotOptimize(out);
  }
}

// The "helix:state" event as the page is sent it: the snapshot the listener
// is given, written as text, in the script that hands it to the page.
void BM_SnapshotEvent(benchmark::State& state) {
  const auto& held = snapshot_for(static_cast<int>(state.range(0)));
  for (auto _ : state) {
#ifdef DORVANE_SHELL_BUILT
    std::string out = shell::event_script("helix:state", held.json_text());
#else
    std::string out = held.json_text();
#endif
    benchmark::DoNotOptimize(out);
  }
}

// A poll's whole way to the page: the unit's reply read into the status of
// the snapshot, which goes out as the "helix:state" event.
void BM_ReplyToEvent(benchmark::State& state) {
  const std::string& bytes = reply_for(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    helix::session::Snapshot s;
    s.phase = helix::session::Phase::connected;
    s.device = helix::model::DeviceAddr{"192.168.1.50", 80};
    s.status = helix::model::Status::from_json(std::move(*json::parse(bytes)));
#ifdef DORVANE_SHELL_BUILT
    std::string out = shell::event_script("helix:state", s.json_text());
#else
    std::string out = s.json_text();
#endif
    benchmark::DoNotOptimize(out);
  }
}

// The snapshot's text by way of a JSON value, for comparison.
void BM_SnapshotValue(benchmark::State& state) {
  const auto& held = snapshot_for(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string out = json::dump(held.to_json());
    benchmark::DoNotOptimize(out);
  }
}

// Parts of the status path, to see where its time goes.
void BM_ParseOnly(benchmark::State& state) {
  const std::string& bytes = reply_for(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto v = json::parse(bytes);
    benchmark::DoNotOptimize(v);
  }
}

void BM_ParseAndRead(benchmark::State& state) {
  const std::string& bytes = reply_for(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto s = helix::model::Status::from_json(std::move(*json::parse(bytes)));
    benchmark::DoNotOptimize(s);
  }
}

// The fastest repetition: what other work on the machine adds only ever
// slows a run down.
#define STATUS_BENCH(fn)                                        \
  BENCHMARK(fn)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond) \
      ->ComputeStatistics("min", bench::fastest)
STATUS_BENCH(BM_Bare);
STATUS_BENCH(BM_Status);
STATUS_BENCH(BM_StatusWritten);
STATUS_BENCH(BM_SnapshotReply);
STATUS_BENCH(BM_SnapshotEvent);
STATUS_BENCH(BM_ReplyToEvent);
STATUS_BENCH(BM_SnapshotValue);
STATUS_BENCH(BM_ParseOnly);
STATUS_BENCH(BM_ParseAndRead);

// Keeps each run's CPU time per iteration (steadier than wall time on a busy
// machine) so the ratios can be printed at the end.
class Recorder : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      // With repetitions, the fastest stands for the run.
      const bool fastest = r.run_type == Run::RT_Aggregate && r.aggregate_name == "min";
      if (r.run_type == Run::RT_Iteration || fastest)
        times[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  // Several repetitions, unless told otherwise: single runs swing widely on a
  // shared machine.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=15";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  bool repeated = false;
  for (int i = 1; i < argc; ++i)
    repeated = repeated || std::string_view(argv[i]).starts_with("--benchmark_repetitions");
  if (!repeated) {
    args.push_back(repetitions.data());
    args.push_back(aggregates.data());
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (!helix::model::Status::from_json(*json::parse(reply_for(0))) ||
      !helix::model::Status::from_json(*json::parse(reply_for(1)))) {
    std::fprintf(stderr, "the benchmark replies are no Helix status\n");
    return 1;
  }
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  const struct {
    const char* label;
    const char* arg;
  } sizes[] = {{"typical reply", "0"}, {"1 MiB reply", "1"}};
  // The program writes a status with write_json; to_json + dump is no path
  // of its own, shown for comparison without a goal.
  const struct {
    const char* bench;
    const char* how;
    const char* goal;
  } paths[] = {{"BM_Status/", "to_json + dump, for comparison", ""},
               {"BM_StatusWritten/", "write_json", " (goal <= 1.5)"}};
  const struct {
    const char* bench;
    const char* what;
    const char* goal;
  } snapshot_paths[] = {
#ifdef DORVANE_SHELL_BUILT
      {"BM_SnapshotReply/", "helix_snapshot reply", " (goal <= 1.5)"},
      {"BM_SnapshotEvent/", "helix:state event", " (goal <= 1.5)"},
#else
      {"BM_SnapshotReply/", "helix_snapshot text (no shell in this build: no envelope)", " (goal <= 1.5)"},
      {"BM_SnapshotEvent/", "helix:state text (no shell in this build: no script)", " (goal <= 1.5)"},
#endif
      {"BM_ReplyToEvent/", "the unit's reply read, then sent as the event", " (goal <= 1.5)"},
      {"BM_SnapshotValue/", "to_json + dump, for comparison", ""},
  };
  for (const auto& s : sizes) {
    const auto bare = recorder.times.find(std::string("BM_Bare/") + s.arg);
    if (bare == recorder.times.end() || bare->second <= 0) continue;
    for (const auto& p : paths) {
      const auto status = recorder.times.find(std::string(p.bench) + s.arg);
      if (status == recorder.times.end()) continue;
      std::printf("status read and written (%s) / bare parse and dump, %s (%zu bytes): %.2f%s\n", p.how,
                  s.label, reply_for(s.arg[0] - '0').size(), status->second / bare->second, p.goal);
    }
    for (const auto& p : snapshot_paths) {
      const auto snapshot = recorder.times.find(std::string(p.bench) + s.arg);
      if (snapshot == recorder.times.end()) continue;
      std::printf("snapshot to the page's text (%s) / bare parse and dump, %s (%zu bytes): %.2f%s\n", p.what,
                  s.label, reply_for(s.arg[0] - '0').size(), snapshot->second / bare->second, p.goal);
    }
  }
  benchmark::Shutdown();
  return 0;
}
