// Runs with loader threads against the same runs on the calling thread alone: the outcome, the
// calls the caller sees on its own thread, the cache's loads again after eviction and the errors
// must all be the same.
#include <clash_engine/clash_run.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "mesh_fixtures.h"
#include "test_ids.h"

namespace kv::clash {
namespace {

using fixtures::box_triangles;
using fixtures::mesh_from;
using fixtures::octahedron_triangles;
using testing::make_id;

// A deterministic crowd of boxes and octahedra in three groups: dense enough that most objects
// take part in several pairs of several rules, with penetrations, contacts and clearance cases.
struct Crowd {
  std::vector<BroadObject> objects;
  std::map<ObjectId, std::vector<Triangle>> meshes;

  explicit Crowd(int count) {
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    auto next = [&state](int range) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(range));
    };
    for (int k = 0; k < count; ++k) {
      // Ids out of input order, so that pair order is not input order.
      const ObjectId id = make_id(static_cast<std::uint64_t>((k * 37) % 1009 + 1));
      const Point3 lo{next(60) * 1.0, next(60) * 1.0, next(20) * 1.0};
      const double size = 3.0 + next(6);
      const Point3 hi{lo[0] + size, lo[1] + size, lo[2] + size};
      if (k % 3 == 0) {
        const double r = size / 2;
        meshes[id] = octahedron_triangles({lo[0] + r, lo[1] + r, lo[2] + r}, r);
      } else {
        meshes[id] = box_triangles(lo, hi);
      }
      objects.push_back({id, Aabb{lo, hi}, static_cast<std::uint32_t>(k % 3)});
    }
  }
};

const std::vector<GroupRule> kRules = {{2.0, 0, 1}, {0.0, 1, 1}, {1.5, 0, 2}, {0.0, 2, 2}};

// What the caller sees of a run. The loader may be called on other threads; everything else must
// come on the calling thread.
struct Trace {
  std::optional<ClashOutcome> outcome;
  std::string error;  // what() of what the run threw
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
  std::uint64_t keep_calls = 0;
  std::vector<std::uint64_t> first_loads;  // each id's first load, in the order they happened
  std::vector<std::uint64_t> loads_again;  // later loads of an id, in order
  bool reloads_on_caller = true;
  bool callbacks_on_caller = true;
};

enum class Failure { None, EngineErrorAt, RuntimeErrorAt, SecondLoadOf };

struct Loader {
  Failure failure = Failure::None;
  std::uint64_t failing_id = 0;
};

Trace run(const Crowd& crowd, const ClashSettings& settings, const Loader& loader = {}) {
  Trace trace;
  std::mutex mutex;
  std::map<std::uint64_t, int> load_counts;
  const std::thread::id caller = std::this_thread::get_id();
  ClashOperations ops;
  ops.keep_pair = [&](const CandidatePair&) {
    trace.callbacks_on_caller &= std::this_thread::get_id() == caller;
    ++trace.keep_calls;
    return true;
  };
  ops.on_progress = [&](std::uint64_t done, std::uint64_t total) {
    trace.callbacks_on_caller &= std::this_thread::get_id() == caller;
    trace.progress.emplace_back(done, total);
  };
  ops.load_mesh = [&](const ObjectId& id) {
    const std::uint64_t number = id.low();
    int count;
    {
      std::lock_guard lock(mutex);
      count = ++load_counts[number];
      if (count == 1) {
        trace.first_loads.push_back(number);
      } else {
        trace.loads_again.push_back(number);
        trace.reloads_on_caller &= std::this_thread::get_id() == caller;
      }
    }
    // Some loads take longer, so that workers finish out of order.
    if (number % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
    if (number == loader.failing_id) {
      if (loader.failure == Failure::EngineErrorAt)
        throw EngineError::mesh_unreadable(number, "bad block");
      if (loader.failure == Failure::RuntimeErrorAt) throw std::runtime_error("read failed");
      if (loader.failure == Failure::SecondLoadOf && count == 2) {
        throw EngineError::mesh_unreadable(number, "gone");
      }
    }
    return mesh_from(crowd.meshes.at(id));
  };
  try {
    trace.outcome = run_clash(crowd.objects, kRules, settings, ops);
  } catch (const std::exception& e) {
    trace.error = e.what();
  }
  return trace;
}

void expect_same_outcome(const Trace& threaded, const Trace& alone) {
  ASSERT_EQ(threaded.outcome.has_value(), alone.outcome.has_value());
  EXPECT_EQ(threaded.error, alone.error);
  if (alone.outcome) {
    EXPECT_EQ(threaded.outcome->records, alone.outcome->records);
    EXPECT_EQ(threaded.outcome->candidate_pairs, alone.outcome->candidate_pairs);
    EXPECT_EQ(threaded.outcome->contact_pairs, alone.outcome->contact_pairs);
  }
  EXPECT_EQ(threaded.progress, alone.progress);
  EXPECT_EQ(threaded.keep_calls, alone.keep_calls);
  EXPECT_TRUE(threaded.callbacks_on_caller);
}

ClashSettings with(unsigned threads, std::uint64_t ahead_meshes, std::uint64_t ahead_triangles,
                   std::uint64_t budget) {
  ClashSettings settings;
  settings.loader_threads = threads;
  settings.prepare_ahead_meshes = ahead_meshes;
  settings.prepare_ahead_triangles = ahead_triangles;
  settings.mesh_cache_triangles = budget;
  return settings;
}

struct Row {
  const char* name;
  unsigned threads;
  std::uint64_t ahead_meshes;
  std::uint64_t ahead_triangles;
  std::uint64_t budget;
};

// Meshes have 8 or 12 triangles: a budget of 40 holds three or four, 0 only the current pair.
const Row kRows[] = {
    {"default bounds, two threads", 2, ClashSettings{}.prepare_ahead_meshes,
     ClashSettings{}.prepare_ahead_triangles, 4'000'000},
    {"four threads, one mesh ahead", 4, 1, 32'768, 4'000'000},
    {"four threads, triangle bound below one mesh", 4, 8, 1, 4'000'000},
    {"eight threads, far ahead", 8, 500, 1'000'000, 4'000'000},
    {"zero asks for the calling thread alone", 0, 8, 32'768, 4'000'000},
    {"evictions: room for a few meshes", 4, 8, 32'768, 40},
    {"evictions: room for none", 3, 4, 32'768, 0},
    {"evictions, nothing ahead of a full window", 4, 0, 0, 40},
};

TEST(ClashRunLoaders, SameOutcomeCallsAndEvictionsAsOneThread) {
  const Crowd crowd(220);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const Trace alone = run(crowd, with(1, row.ahead_meshes, row.ahead_triangles, row.budget));
    ASSERT_TRUE(alone.outcome);
    ASSERT_GT(alone.outcome->candidate_pairs, 200u) << "the crowd must give many pairs";
    ASSERT_FALSE(alone.outcome->records.empty());
    if (row.budget < 100) {
      ASSERT_FALSE(alone.loads_again.empty()) << "the budget must force evictions";
    }
    for (int repeat = 0; repeat < 3; ++repeat) {
      const Trace threaded =
          run(crowd, with(row.threads, row.ahead_meshes, row.ahead_triangles, row.budget));
      expect_same_outcome(threaded, alone);
      // Every id is first loaded once, and the cache decides the same loads again, on the calling
      // thread and in the same order.
      std::vector<std::uint64_t> firsts = threaded.first_loads;
      std::vector<std::uint64_t> expected_firsts = alone.first_loads;
      std::sort(firsts.begin(), firsts.end());
      std::sort(expected_firsts.begin(), expected_firsts.end());
      EXPECT_EQ(firsts, expected_firsts);
      EXPECT_EQ(threaded.loads_again, alone.loads_again);
      EXPECT_TRUE(threaded.reloads_on_caller);
    }
  }
}

TEST(ClashRunLoaders, LoaderErrorComesThroughWhereOneThreadMeetsIt) {
  const Crowd crowd(220);
  const Trace plain = run(crowd, with(1, 8, 32'768, 4'000'000));
  ASSERT_TRUE(plain.outcome);
  const std::vector<std::uint64_t>& order = plain.first_loads;  // the run's first needs, in order
  ASSERT_GT(order.size(), 40u);
  const Trace tight = run(crowd, with(1, 8, 32'768, 40));
  ASSERT_FALSE(tight.loads_again.empty());

  struct FailureRow {
    const char* name;
    Failure failure;
    std::uint64_t id;
    std::uint64_t budget;
  };
  const FailureRow failures[] = {
      {"first mesh of the run", Failure::EngineErrorAt, order.front(), 4'000'000},
      {"second distinct mesh", Failure::EngineErrorAt, order[1], 4'000'000},
      {"a mesh well inside the run", Failure::EngineErrorAt, order[order.size() / 3], 4'000'000},
      {"last distinct mesh", Failure::EngineErrorAt, order.back(), 4'000'000},
      {"not an engine error", Failure::RuntimeErrorAt, order[order.size() / 2], 4'000'000},
      {"a load again after eviction", Failure::SecondLoadOf, tight.loads_again.front(), 40},
  };
  for (const FailureRow& failure : failures) {
    SCOPED_TRACE(failure.name);
    const Loader loader{failure.failure, failure.id};
    const Trace alone = run(crowd, with(1, 8, 32'768, failure.budget), loader);
    ASSERT_FALSE(alone.outcome);
    ASSERT_FALSE(alone.error.empty());
    for (const Row& row : kRows) {
      SCOPED_TRACE(row.name);
      const Trace threaded = run(
          crowd, with(row.threads, row.ahead_meshes, row.ahead_triangles, failure.budget), loader);
      expect_same_outcome(threaded, alone);
    }
  }
}

TEST(ClashRunLoaders, EveryLoadFailingStopsAtTheFirstPair) {
  // All workers fail at once; the run must still throw the first mesh's error and end.
  const Crowd crowd(60);
  ClashOperations ops;
  ops.load_mesh = [](const ObjectId& id) -> TriMesh {
    throw EngineError::mesh_unreadable(id.low(), "unreadable");
  };
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
  ops.on_progress = [&](std::uint64_t done, std::uint64_t total) {
    progress.emplace_back(done, total);
  };
  std::string first_error;
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    progress.clear();
    try {
      run_clash(crowd.objects, kRules, with(threads, 8, 32'768, 4'000'000), ops);
      FAIL() << "every load fails";
    } catch (const EngineError& e) {
      if (threads == 1) first_error = e.what();
      EXPECT_EQ(e.what(), first_error);
    }
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].first, 0u);
  }
}

}  // namespace
}  // namespace kv::clash
