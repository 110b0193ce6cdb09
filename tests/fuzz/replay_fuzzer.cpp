// Fuzzes the replay itself: any bytes that read as a recording are checked and replayed, in
// this process, against the real module. A field that the replay cannot trust must be refused
// with a byte offset inside the file before anything is written or allocated for it; nothing
// else may happen in the replay's own code (a sanitizer's report, a crash, a write outside its
// own blocks). A fault inside the module's code, on host records that the file makes up (a
// pointer word that its bytes hold and no pointer item names), is the verdict "the module
// crashed", as a host's own garbage crashes the module in a session: it ends that input.
#include <dlfcn.h>
#include <setjmp.h>
#include <signal.h>
#include <ucontext.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/module_loader/module_loader.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/recording/recording_parser.h"
#include "tools/zgxhost/replay/replay_child.h"
#include "tools/zgxhost/replay/replay_environment.h"

namespace {

using namespace tolm::zgxhost;

sigjmp_buf inModule;
const void* moduleBase = nullptr;

void FaultHandler(int signal, siginfo_t*, void* context) {
    const auto* machine = static_cast<const ucontext_t*>(context);
    Dl_info where{};
    const auto* pc = reinterpret_cast<const void*>(machine->uc_mcontext.gregs[REG_EIP]);
    if (moduleBase != nullptr && dladdr(pc, &where) != 0 && where.dli_fbase == moduleBase) siglongjmp(inModule, 1);
    // Ours: the fuzzer's finding.
    struct sigaction standard{};
    standard.sa_handler = SIG_DFL;
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

// Loaded once: a module loaded for each input would be most of the run.
struct LoadedModule {
    LoadedModule() : module(TOLM_FUZZED_MODULE) {
        if (!module.Ready()) {
            std::fprintf(stderr, "cannot load %s: %s\n", TOLM_FUZZED_MODULE, module.Error().c_str());
            std::abort();
        }
        WatchModuleEnvironment(module);
        hostLibrary = BindHostLibraryRecord();
        Dl_info where{};
        if (dladdr(reinterpret_cast<const void*>(module.createDriver), &where) != 0) moduleBase = where.dli_fbase;
        struct sigaction fault{};
        fault.sa_sigaction = &FaultHandler;
        fault.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigaction(SIGSEGV, &fault, nullptr);
        sigaction(SIGBUS, &fault, nullptr);
    }
    tolm::tools::ModuleLoader module;
    HostLibraryRecord hostLibrary{};
};

}  // namespace

// The sanitizer leaves a fault to the handler above, which knows whose code it was in.
extern "C" const char* __asan_default_options() { return "handle_segv=0:handle_sigbus=0"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static LoadedModule loaded;
    if (sigsetjmp(inModule, 1) != 0) {
        // The module faulted inside a watched call, which never came back to end the watch:
        // left on, it would fail the next input's allocations and ask the replay that is gone
        // here whether a block may be freed.
        EndWatchedCall();
        return 0;
    }
    try {
        const Recording recording = ParseRecording({data, data + size});
        ReplayListener told;
        ReplayRecording(recording, loaded.module, loaded.hostLibrary, told);
    } catch (const MalformedRecording& error) {
        if (error.Offset() > size) {
            std::fprintf(stderr, "offset %llu past the %zu bytes: %s\n",
                         static_cast<unsigned long long>(error.Offset()), size, error.what());
            std::abort();
        }
    }
    return 0;
}
