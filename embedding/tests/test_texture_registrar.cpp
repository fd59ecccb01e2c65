/*
 * Tests the texture registrar, which moves pixel frames from a producer thread to a Qt view. A
 * texture wraps a copy callback, MarkTextureFrameAvailable schedules a copy on the event loop from
 * any thread, and the copied frame becomes LatestFrame and is painted by TextureView. FrameSource
 * mimics a render thread with a double buffer guarded by a binary semaphore that Copy acquires and
 * the buffer's release callback gives back, so tests can count copies against releases and detect
 * overlapping copies. Other tests cover unregistering before and during a copy, injected
 * registration failure and copies that return no pixels.
 */
#include <embedding/binary_semaphore.h>
#include <embedding/texture_registrar.h>
#include <embedding/texture_view.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <atomic>
#include <thread>
#include <vector>

namespace embedding {
namespace {

template <typename Pred>
bool RunUntil(Pred done, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// A frame producer shaped like a viewport's render thread: it renders into a back buffer and swaps it
// with the front buffer under a binary semaphore, which the copy callback holds from the copy until
// the release.
class FrameSource {
public:
    FrameSource(int width, int height) : width_(width), height_(height) {}

    // Fills the back buffer without the semaphore, then swaps under it, so a render blocks only
    // while a copied frame is still held.
    void Render(uint8_t r, uint8_t g, uint8_t b) {
        back_.resize(size_t(width_) * height_ * 4);
        for (size_t i = 0; i < back_.size(); i += 4) {
            back_[i] = r;
            back_[i + 1] = g;
            back_[i + 2] = b;
            back_[i + 3] = 255;
        }
        semaphore_.acquire();
        std::swap(back_, front_);
        semaphore_.release();
    }

    // When there is a frame, Copy keeps the semaphore held until Release, so front_, which the
    // returned buffer points into, cannot be swapped while the registrar reads it.
    const PixelBuffer* Copy() {
        semaphore_.acquire();
        if (front_.empty()) {
            // No frame yet: release at once and return null; no Release call follows a null copy.
            semaphore_.release();
            return nullptr;
        }
        // outstanding_ goes from 0 to 1 for a single copy; any other prior value means a copy
        // began before the previous one was released.
        if (outstanding_.fetch_add(1) != 0) overlapping_copies_ = true;
        ++copies_with_pixels_;
        // Passes this as the context so the static Release can find its source.
        pixels_ = {front_.data(), size_t(width_), size_t(height_), &FrameSource::Release, this};
        return &pixels_;
    }

    static void Release(void* context) {
        auto self = static_cast<FrameSource*>(context);
        ++self->releases_;
        self->outstanding_.fetch_sub(1);
        self->semaphore_.release();
    }

    // Public atomics, written by whichever thread copies or releases and read by the test on the
    // main thread.
    std::atomic<int> copies_with_pixels_{0};
    std::atomic<int> releases_{0};
    std::atomic<bool> overlapping_copies_{false};

private:
    int width_, height_;
    std::vector<uint8_t> back_, front_;
    embedding::BinarySemaphore semaphore_;
    std::atomic<int> outstanding_{0};
    // One buffer, reused for every copy; its pointer into front_ is valid only between Copy and
    // Release.
    PixelBuffer pixels_;
};

TEST(TextureRegistrar, AFrameMarkedOnAnotherThreadReachesTheView) {
    TextureRegistrar registrar;
    FrameSource source(64, 48);
    // The copy callback ignores the requested size and always returns the source's own 64 by 48
    // frame.
    TextureVariant texture{PixelBufferTexture([&](size_t, size_t) { return source.Copy(); })};
    const int64_t id = registrar.RegisterTexture(&texture);
    ASSERT_GE(id, 0);

    TextureView view(&registrar, id);
    view.resize(80, 60);
    view.show();

    std::thread render([&] {
        source.Render(10, 200, 30);
        registrar.MarkTextureFrameAvailable(id);
    });
    render.join();
    // The frame appears only once the event loop has run the copy that the mark scheduled.
    ASSERT_TRUE(RunUntil([&] { return !registrar.LatestFrame(id).isNull(); }));
    QImage frame = registrar.LatestFrame(id);
    EXPECT_EQ(frame.size(), QSize(64, 48));

    // The view is 80 by 60 but the frame 64 by 48; (5, 5) and (63, 47) are the first and last
    // frame pixels checked.
    QImage shown = view.grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(10, 200, 30));
    EXPECT_EQ(QColor(shown.pixel(63, 47)), QColor(10, 200, 30));
    EXPECT_GE(view.paintedFrames(), 1);
    // Every copy that returned pixels has already been released.
    EXPECT_EQ(source.copies_with_pixels_.load(), source.releases_.load());

    bool done = false;
    registrar.UnregisterTexture(id, [&] { done = true; });
    ASSERT_TRUE(RunUntil([&] { return done; }));
}

TEST(TextureRegistrar, EveryCopyIsReleasedOnceUnderARaceWithTheRenderThread) {
    TextureRegistrar registrar;
    FrameSource source(32, 32);
    std::atomic<int> copy_calls{0};
    TextureVariant texture{PixelBufferTexture([&](size_t, size_t) {
        ++copy_calls;
        return source.Copy();
    })};
    const int64_t id = registrar.RegisterTexture(&texture);
    constexpr int kFrames = 3000;
    std::atomic<bool> finished{false};
    std::thread render([&] {
        for (int i = 0; i < kFrames; ++i) {
            // The color encodes the frame number: the last frame, 2999, is (183, 11, 7), since
            // 2999 = 11 * 256 + 183.
            source.Render(uint8_t(i), uint8_t(i >> 8), 7);
            registrar.MarkTextureFrameAvailable(id);
        }
        finished = true;
    });
    ASSERT_TRUE(RunUntil([&] { return finished.load(); }, 20000));
    render.join();
    // The last mark's copy is still to come.
    const int last = kFrames - 1;
    ASSERT_TRUE(RunUntil([&] {
        QImage frame = registrar.LatestFrame(id);
        return !frame.isNull() && QColor(frame.pixel(0, 0)) == QColor(uint8_t(last), uint8_t(last >> 8), 7);
    }));
    // Rendering and copying race for 3000 frames, yet no copy may start while another is still
    // held.
    EXPECT_FALSE(source.overlapping_copies_.load());
    EXPECT_EQ(source.copies_with_pixels_.load(), source.releases_.load());
    EXPECT_GE(copy_calls.load(), 1);
    // Copies can be fewer than marks because marks are merged, but never more.
    EXPECT_LE(copy_calls.load(), kFrames) << "marks are coalesced, never multiplied";
}

TEST(TextureRegistrar, NoCopyAfterUnregisterAndTheCompletionRunsLater) {
    TextureRegistrar registrar;
    FrameSource source(4, 4);
    // Rendered before registering, so the queued copy would find pixels if it ran.
    source.Render(1, 2, 3);
    int copies = 0;
    TextureVariant texture{PixelBufferTexture([&](size_t, size_t) {
        ++copies;
        return source.Copy();
    })};
    const int64_t id = registrar.RegisterTexture(&texture);
    registrar.MarkTextureFrameAvailable(id);  // its copy is queued
    bool completed = false;
    EXPECT_TRUE(registrar.UnregisterTexture(id, [&] { completed = true; }));
    EXPECT_FALSE(completed) << "the completion must not run inside UnregisterTexture";
    ASSERT_TRUE(RunUntil([&] { return completed; }));
    // The queued copy was dropped, not run, once the texture was unregistered.
    EXPECT_EQ(copies, 0);
    // The id is no longer valid after unregistering.
    EXPECT_FALSE(registrar.MarkTextureFrameAvailable(id));
}

TEST(TextureRegistrar, UnregisterDuringACopyCompletesOnlyAfterTheRelease) {
    TextureRegistrar registrar;
    FrameSource source(4, 4);
    source.Render(1, 2, 3);
    int64_t id = -1;
    bool completed = false;
    int released_when_completed = -1;
    // The callback unregisters its own texture mid-copy, before handing back the pixels.
    TextureVariant texture{PixelBufferTexture([&](size_t, size_t) {
        registrar.UnregisterTexture(id, [&] {
            completed = true;
            released_when_completed = source.releases_.load();
        });
        return source.Copy();
    })};
    id = registrar.RegisterTexture(&texture);
    registrar.MarkTextureFrameAvailable(id);
    ASSERT_TRUE(RunUntil([&] { return completed; }));
    // The completion saw one release already, so it waited for the in-flight copy to be released.
    EXPECT_EQ(released_when_completed, 1);
    EXPECT_EQ(source.copies_with_pixels_.load(), 1);
}

TEST(TextureRegistrar, RegistrationFailureCanBeInjected) {
    TextureRegistrar registrar;
    TextureVariant texture{PixelBufferTexture([](size_t, size_t) { return nullptr; })};
    registrar.SetFailRegistrationForTesting(true);
    // A negative id signals the injected failure.
    EXPECT_LT(registrar.RegisterTexture(&texture), 0);
    registrar.SetFailRegistrationForTesting(false);
    const int64_t a = registrar.RegisterTexture(&texture);
    const int64_t b = registrar.RegisterTexture(&texture);
    EXPECT_GE(a, 0);
    EXPECT_GE(b, 0);
    // Two registrations of the same texture get distinct ids.
    EXPECT_NE(a, b);
    EXPECT_FALSE(registrar.MarkTextureFrameAvailable(-5));
    bool completed = false;
    // An unknown id returns false, yet the completion still runs later.
    EXPECT_FALSE(registrar.UnregisterTexture(12345, [&] { completed = true; }));
    ASSERT_TRUE(RunUntil([&] { return completed; }));
}

TEST(TextureRegistrar, ACopyWithoutPixelsLeavesTheViewEmpty) {
    TextureRegistrar registrar;
    int copies = 0;
    TextureVariant texture{PixelBufferTexture([&](size_t, size_t) {
        ++copies;
        // Returns no pixels; no release follows.
        return nullptr;
    })};
    const int64_t id = registrar.RegisterTexture(&texture);
    registrar.MarkTextureFrameAvailable(id);
    ASSERT_TRUE(RunUntil([&] { return copies == 1; }));
    EXPECT_TRUE(registrar.LatestFrame(id).isNull());
    registrar.MarkTextureFrameAvailable(id);
    // The second mark must still trigger a copy, so a null copy leaves nothing held.
    ASSERT_TRUE(RunUntil([&] { return copies == 2; })) << "a copy without pixels must not block the next";
}

}  // namespace
}  // namespace embedding
