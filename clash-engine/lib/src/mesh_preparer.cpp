#include "mesh_preparer.h"

#include <algorithm>
#include <cassert>
#include <system_error>
#include <utility>

namespace kv::clash {

MeshPreparer::MeshPreparer(std::span<const ObjectId> ids, const Loader& loader, unsigned workers,
                           std::size_t max_meshes, std::uint64_t max_triangles)
    : ids_(ids),
      loader_(loader),
      max_meshes_(std::max<std::size_t>(max_meshes, 1)),
      max_triangles_(max_triangles),
      slots_(std::max<std::size_t>(std::min(max_meshes_, ids.size()), 1)) {
  const unsigned count = static_cast<unsigned>(
      std::min<std::size_t>(std::max(workers, 1u), std::max<std::size_t>(ids.size(), 1)));
  threads_.reserve(count);
  for (unsigned k = 0; k < count; ++k) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // The system has no thread to spare: go on with those started (with none, `take` loads
      // every mesh itself).
      break;
    }
  }
}

MeshPreparer::~MeshPreparer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  claimable_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool MeshPreparer::may_claim() const {
  return claimed_ < ids_.size() && claimed_ - taken_ < max_meshes_ &&
         ready_triangles_ < max_triangles_;
}

bool MeshPreparer::may_wake() const {
  return may_claim() && claimed_ - taken_ <= max_meshes_ / 2 &&
         ready_triangles_ <= max_triangles_ / 2;
}

void MeshPreparer::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_ || failed_ || claimed_ == ids_.size()) return;
    if (may_claim()) {
      const std::size_t k = claimed_++;
      slot(k).state = State::Loading;
      lock.unlock();
      load(k);
      lock.lock();
      continue;
    }
    // The room ahead is used up. Sleep until half of it is free again, so that a waking worker
    // finds several meshes to load rather than one per wake-up.
    ++sleeping_;
    claimable_.wait(lock, [this] { return stopping_ || failed_ || may_wake(); });
    --sleeping_;
  }
}

void MeshPreparer::load(std::size_t k) {
  std::optional<TriMesh> mesh;
  std::exception_ptr error;
  try {
    mesh.emplace(loader_(ids_[k]));
  } catch (...) {
    error = std::current_exception();
  }
  bool wake_taker = false;
  {
    std::lock_guard lock(mutex_);
    // The taker waits only for the mesh it takes next; a wake-up for any other load would be one
    // more system call and thread switch per mesh for nothing (a load never makes room ahead).
    wake_taker = taker_waiting_ && k == taken_;
    Slot& done = slot(k);
    if (error) {
      done.error = std::move(error);
      done.state = State::Failed;
      failed_ = true;
    } else {
      ready_triangles_ += mesh->triangle_count();
      done.mesh = std::move(mesh);
      done.state = State::Ready;
    }
  }
  if (wake_taker) finished_.notify_one();
  // Sleeping workers stop on a failure.
  if (error) claimable_.notify_all();
}

TriMesh MeshPreparer::take() {
  std::unique_lock lock(mutex_);
  assert(taken_ < ids_.size());
  const std::size_t k = taken_;
  Slot& next = slot(k);
  // Until its mesh is there, the taking thread loads too: the mesh itself when no worker has
  // started on it (slots are claimed in order, so it is the next unclaimed one), otherwise the next
  // unclaimed one that the bounds allow, rather than wait idle.
  while (next.state != State::Ready && next.state != State::Failed) {
    if (next.state == State::Waiting) {
      assert(claimed_ == k);
    } else if (failed_ || !may_claim()) {
      taker_waiting_ = true;
      finished_.wait(lock);
      taker_waiting_ = false;
      continue;
    }
    const std::size_t j = claimed_++;
    slot(j).state = State::Loading;
    lock.unlock();
    load(j);
    lock.lock();
  }
  ++taken_;
  if (next.state == State::Failed) {
    // The run ends here; the meshes loaded ahead are freed with the preparer.
    std::rethrow_exception(std::exchange(next.error, nullptr));
  }
  TriMesh mesh = std::move(*next.mesh);
  next.mesh.reset();
  next.state = State::Waiting;
  ready_triangles_ -= mesh.triangle_count();
  const bool wake = sleeping_ > 0 && may_wake();
  lock.unlock();
  if (wake) claimable_.notify_all();
  return mesh;
}

}  // namespace kv::clash
