#pragma once
// What the resident program gives back while it rests: the heap's free pages once the start-up has settled
// and whenever the last window has gone, no burst of Qt's image threads for a repaint, and no idle pool
// thread kept. Main thread.
//
// Caches of what windows draw (decoded photos, converted images) observe lastWindowGone and empty
// themselves: a guard at rest shows no window and draws nothing.
namespace platform::host {

/// Posted on the runtime's notice centre once the last window's views have been destroyed.
inline constexpr char lastWindowGone[] = "host.lastWindowGone";

/// How long Qt's pool thread waits for more work before it ends.
inline constexpr int poolThreadExpiryMs = 10'000;

/// First in main, before any thread exists: at most `heapArenas` malloc arenas however many threads allocate
/// (each arena keeps free pages of its own that a trim returns only in part), and every block of
/// `mappedBlockBytes` or more mapped on its own, so that a frame or a photo goes back to the system when it is
/// freed instead of leaving its pages in the heap (the allocator would otherwise raise that bound after the
/// first large block freed).
void keepHeapCompact();
inline constexpr int heapArenas = 2;
inline constexpr int mappedBlockBytes = 128 * 1024;

/// Once, after the QApplication is made: keeps Qt's own pool to one thread that ends when idle, and trims the
/// heap after the first turn of the loop, once the start-up's work has run.
void restLightly();

/// Returns the heap's free pages, and the main thread's stack pages far below the loop's frame, to the system
/// at the next turn of the loop (once, however often asked before it runs).
void trimHeapSoon();
/// What is kept of the main thread's stack below the frame that gives the rest back: the calls it still makes.
inline constexpr unsigned stackKeptBelowFrame = 16 * 1024;

}  // namespace platform::host
