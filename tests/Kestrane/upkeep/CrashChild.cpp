// A program that installs the crash handler over the folder it is given and then crashes as told:
// "segv" (a write to a page that forbids it), "abort", or "clean" (it returns from main).
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "platform/system/CrashHandler.h"

namespace {

[[gnu::noinline]] void writeToForbiddenPage(volatile int* target) { *target = 1; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    if (!platform::CrashHandler::install(argv[1], {"1.5", "212"})) return 3;
    if (std::strcmp(argv[2], "segv") == 0) {
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED) writeToForbiddenPage(static_cast<volatile int*>(page));
    }
    if (std::strcmp(argv[2], "abort") == 0) std::abort();
    return 0;
}
