// One libFuzzer target: the entry named by ZAV_FUZZ_ENTRY (see FuzzEntries.h).
#include "FuzzEntries.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zav::fuzz::prepareProcess();
    if (zav::fuzz::entryNamed(ZAV_FUZZ_ENTRY) == nullptr) {
        std::fprintf(stderr, "no fuzz entry named %s\n", ZAV_FUZZ_ENTRY);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Looked up once and reused for each later input. LLVMFuzzerInitialize runs before the first
    // input and aborts on an unknown name, so the entry called below is not null.
    static const zav::fuzz::Entry entry = zav::fuzz::entryNamed(ZAV_FUZZ_ENTRY);
    entry({data, size});
    return 0;
}
