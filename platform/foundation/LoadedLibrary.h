#pragma once
// A shared library the program does not link: opened by its soname on first use and closed a while after the
// last use, so that a guard at rest maps none of what only a sound, a request or a clip needs (each brings a
// chain of libraries that costs start-up time and resident memory).
//
//     static LoadedLibrary sndfile({"sound files", {VESTAGON_SONAME_SNDFILE}, [](const LoadedLibrary::Find& find) {
//         return bindFunction(find, "sf_open", table.sf_open) && ...;   // fills the caller's table
//     }});
//     LoadedLibrary::Use use(sndfile);
//     if (!use.ok()) return std::nullopt;      // not installed: logged, the feature reports it unavailable
//     table.sf_open(...);                      // only within the life of the Use
//
// The program's own loaders take their sonames from cmake/VestagonLoadedLibraries.cmake (VESTAGON_SONAME_<NAME>),
// the list the Debian package declares them from.
//
// A library that can't be opened, or lacks a function, is logged and nothing of it stays loaded; the next Use
// tries again. The last Use to end schedules the close on the main actor's loop `unloadDelay` later; without
// a runtime, or with a negative delay, the library stays open. closeNowIfUnused() closes it at once on the
// calling thread. Any thread.
//
// A library the chain brings in is never unloaded when it builds on GLib's objects (libgobject among what it
// needs: the types it registers stay in GLib, which stays loaded, and would point into unmapped code), nor,
// where the caller asks, when it has thread-local storage. It is kept from the moment it is loaded. The
// libraries named in `sonames` still close; one of those that must stay is kept with a negative delay.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class LoadedLibrary {
public:
    /// The address of a function in the opened libraries; null (logged) when none has it.
    using Find = std::function<void*(const char* name)>;

    struct Options {
        /// What the log calls it ("sound files").
        std::string name;
        /// Opened in this order, each by its soname (libX.so.N), each needed by none before it.
        std::vector<std::string> sonames;
        /// Fills the caller's table of functions; false when one is missing. Runs with the library locked.
        std::function<bool(const Find&)> bind;
        /// Runs before the libraries close (e.g. a global clean-up call), with the library locked.
        std::function<void()> beforeClose = nullptr;
        /// Seconds on the uptime clock from the last Use to the close; negative: open for good once opened.
        double unloadDelay = 20.0;
        /// Keeps for good the libraries of the chain that have thread-local storage: the leak checker keeps the
        /// range of every thread's block of it and scans it at exit, and after their unload it read a stale range
        /// and crashed (libcurl's chain, whose TLS library's storage is touched as it loads). Only a build with
        /// the leak checker needs it (underLeakChecker): the C library itself frees those blocks on unload.
        bool keepThreadLocalLibraries = false;
    };

    /// This build runs under the address sanitizer's leak checker.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool underLeakChecker = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool underLeakChecker = true;
#else
    static constexpr bool underLeakChecker = false;
#endif
#else
    static constexpr bool underLeakChecker = false;
#endif

    explicit LoadedLibrary(Options options);
    /// Leaves the libraries open: the object is meant to live for the process.
    ~LoadedLibrary() = default;
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    /// Keeps the library open for its life.
    class Use {
    public:
        explicit Use(LoadedLibrary& library);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

        /// False, logged, when a library or one of its functions is missing.
        bool ok() const { return ok_; }

    private:
        LoadedLibrary& library_;
        bool ok_ = false;
    };

    /// True when the libraries are open now; opens nothing.
    bool isLoaded() const;

    /// Closes the libraries now, on the calling thread, when no Use holds them; the close the last Use scheduled
    /// then finds nothing to do. For a library whose last Use ends on a thread of its own, after a wait of its
    /// own (libcurl's transfer thread), so that the main actor does not close it.
    void closeNowIfUnused();

private:
    bool open();   // under lock_
    void close();  // under lock_
    void closeIfUnused(std::uint64_t end);
    /// After a close, outside the lock: the pages given back, the line logged.
    void closed();

    Options options_;
    mutable std::mutex lock_;
    std::vector<void*> handles_;  // under lock_; empty while closed
    int users_ = 0;               // under lock_
    // Counts the ends of the last Use, so that a close scheduled before a later use does nothing.
    std::uint64_t lastEnd_ = 0;  // under lock_
};

/// Looks `name` up with `find` into `slot`; true when found.
template <class Function>
bool bindFunction(const LoadedLibrary::Find& find, const char* name, Function*& slot) {
    slot = reinterpret_cast<Function*>(find(name));
    return slot != nullptr;
}

}  // namespace platform

// A table of functions named by an X-macro list, declared from the library's own header:
//     struct Functions { MY_FUNCTIONS(VESTAGON_LIBRARY_SLOT) };
//     bind = [](const LoadedLibrary::Find& find) { return true MY_FUNCTIONS(VESTAGON_LIBRARY_BIND); };
// (the table is named `table` where the bind is written).
// NOLINTNEXTLINE(bugprone-macro-parentheses): `name` is the member's name, not an expression
#define VESTAGON_LIBRARY_SLOT(name) decltype(&::name) name = nullptr;
#define VESTAGON_LIBRARY_BIND(name) &&::platform::bindFunction(find, #name, table.name)
