// A background session's journal as the last run left it, the same bytes as one task's entry and as a batch of
// tasks whose bodies are there: read, or dropped and kept aside.
#include "fuzz/FuzzScratch.h"
#include "platform/net/TransferJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto journal = [] {
        fuzzing::scratch();
        return platform::TransferJournal::open("fuzz");
    }();
    if (!journal) return 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(journal->folder(), ec))
        if (entry.path().filename() != ".lock") std::filesystem::remove(entry.path(), ec);
    fuzzing::writeInput(journal->folder() / "task-7.json", data, size);
    fuzzing::writeInput(journal->folder() / "batch-9.json", data, size);
    for (std::uint64_t id = 8; id <= 9; ++id) fuzzing::writeInput(journal->bodyPath(id), data, 0);
    auto loaded = journal->load();
    for (const auto& record : loaded.records) (void)journal->write(record);
    return 0;
}
