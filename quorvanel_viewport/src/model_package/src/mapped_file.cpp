#include "mapped_file.h"

#include <sys/mman.h>

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

namespace qv::detail {
namespace {

// Where a copy resumes when its read raises SIGBUS, and the bytes it reads from.
struct CopyGuard {
    sigjmp_buf resume;
    const char* begin;
    const char* end;
};

// The copy running on this thread, if any. Set and cleared around the copy only.
thread_local CopyGuard* volatile activeGuard = nullptr;

struct sigaction previousAction {};

void onBusError(int signal, siginfo_t* info, void* context) {
    CopyGuard* const guard = activeGuard;
    const auto* address = static_cast<const char*>(info->si_addr);
    if (guard != nullptr && address >= guard->begin && address < guard->end) {
        activeGuard = nullptr;
        siglongjmp(guard->resume, 1);
    }
    // Not a copy's: handled as if this handler were not there.
    if ((previousAction.sa_flags & SA_SIGINFO) != 0) {
        previousAction.sa_sigaction(signal, info, context);
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
    } else {
        // Back to the disposition from before. A faulting access runs again on return and gets it; a
        // signal sent by a process is sent once more.
        sigaction(SIGBUS, &previousAction, nullptr);
        if (info->si_code <= 0) {
            raise(signal);
        }
    }
}

// Installs the handler once per process; false when that is not possible (maps are then not used).
bool installGuard() {
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        // SA_NODEFER: a copy leaves the handler by a jump that keeps the signal mask as it is, so the
        // signal must not be blocked while the handler runs.
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        installed = sigaction(SIGBUS, &action, &previousAction) == 0;
    });
    return installed;
}

}  // namespace

MappedFile::MappedFile(int descriptor, std::uint64_t size) {
    if (size == 0 || size > std::numeric_limits<std::size_t>::max() || !installGuard()) {
        return;
    }
    void* const data = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, descriptor, 0);
    if (data == MAP_FAILED) {
        return;
    }
    data_ = static_cast<const char*>(data);
    size_ = size;
    mappedLength_ = static_cast<std::size_t>(size);
}

MappedFile::~MappedFile() {
    reset();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mappedLength_(std::exchange(other.mappedLength_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mappedLength_ = std::exchange(other.mappedLength_, 0);
    }
    return *this;
}

void MappedFile::reset() {
    if (data_ != nullptr) {
        ::munmap(const_cast<char*>(data_), mappedLength_);
    }
    data_ = nullptr;
    size_ = 0;
    mappedLength_ = 0;
}

bool MappedFile::copy(std::uint64_t start, std::size_t length, char* to) const {
    CopyGuard guard;
    guard.begin = data_;
    guard.end = data_ + size_;
    // No signal mask is saved (that would be a system call per copy); see SA_NODEFER above.
    if (sigsetjmp(guard.resume, 0) != 0) {
        return false;
    }
    activeGuard = &guard;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(to, data_ + start, length);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    activeGuard = nullptr;
    return true;
}

}  // namespace qv::detail
