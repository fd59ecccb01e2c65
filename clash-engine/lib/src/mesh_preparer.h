// Loads the meshes a clash run will need, in the order it will first need them, on worker threads a
// bounded distance ahead of the run.
//
// The run takes the meshes strictly in list order with `take`. While the mesh it takes is not ready,
// the taking thread loads meshes too (that one when no worker has started it, else later ones) and
// waits only when the bounds leave nothing to start. What a load throws is kept and thrown by
// `take` for that mesh, so an error surfaces where a run loading on demand would have met it.
// Nobody starts a load after a failure or once the preparer is being destroyed; the destructor
// waits for loads in progress and frees every mesh not taken.
//
// Memory: at most `max_meshes` meshes are claimed and not yet taken, and no load ahead starts
// while the finished, untaken meshes hold `max_triangles` or more triangles (so the prepared
// triangles exceed that bound by at most one mesh per loading thread). A worker that found no room
// sleeps until half of it is free again.
#pragma once

#include <clash_engine/narrow/tri_mesh.h>
#include <clash_engine/object_id.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace kv::clash {

class MeshPreparer {
 public:
  using Loader = std::function<TriMesh(const ObjectId&)>;

  // Starts `workers` threads (at least one, fewer if the system cannot start them) over `ids`,
  // which must outlive the preparer, as must `loader`. `loader` must allow calls from several
  // threads at once.
  MeshPreparer(std::span<const ObjectId> ids, const Loader& loader, unsigned workers,
               std::size_t max_meshes, std::uint64_t max_triangles);
  ~MeshPreparer();
  MeshPreparer(const MeshPreparer&) = delete;
  MeshPreparer& operator=(const MeshPreparer&) = delete;

  // The mesh of ids[k] for k = 0, 1, 2, ... in turn (the next one on every call); rethrows what its
  // load threw. Called from one thread, never after it has thrown.
  TriMesh take();

 private:
  enum class State : std::uint8_t { Waiting, Loading, Ready, Failed };
  struct Slot {
    State state = State::Waiting;
    std::optional<TriMesh> mesh;
    std::exception_ptr error;
  };

  // The slot of ids[k]: the slots form a ring as long as the bound on meshes ahead.
  Slot& slot(std::size_t k) { return slots_[k % slots_.size()]; }
  void work();
  // May a worker start on the next unclaimed mesh? Called with the lock held.
  bool may_claim() const;
  // Is there room enough ahead to wake sleeping workers (half the bounds)? With the lock held.
  bool may_wake() const;
  // Loads ids[k] into its slot (outside the lock) and publishes the result.
  void load(std::size_t k);

  std::span<const ObjectId> ids_;
  const Loader& loader_;
  const std::size_t max_meshes_;
  const std::uint64_t max_triangles_;

  std::mutex mutex_;
  std::condition_variable claimable_;  // workers wait here for room ahead or the end
  std::condition_variable finished_;   // the taker waits here for a slot's load
  std::vector<Slot> slots_;
  std::size_t claimed_ = 0;            // ids [0, claimed_) are being loaded or done
  std::size_t taken_ = 0;              // ids [0, taken_) are handed out
  std::uint64_t ready_triangles_ = 0;  // in Ready slots not taken yet
  unsigned sleeping_ = 0;              // workers waiting on claimable_
  bool taker_waiting_ = false;         // the taker waits on finished_ for the load of slot taken_
  bool failed_ = false;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kv::clash
