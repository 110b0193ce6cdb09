#pragma once
// The steps of a host session, in order. The session announces each as it starts, so that a
// crash or a slow step can be named by what the session was doing.
#include <optional>
#include <string_view>

namespace tolm::tools {
class ModuleLoader;
}

namespace tolm::zgxhost {

enum class Step {
    ReadMesh,
    LoadModule,
    CreateDriver,
    StartUpAnswers,
    SetCamera,
    CreateObject,
    BuildBlock,
    ReadBack,
    Release,
    DeleteDriver,
    DrawPicture,
    Unload,
};

// A short stable name ("create"), for messages between processes and for test hooks.
std::string_view IdOf(Step step);
// What the session does in the step, to follow "while": "creating the driver (ZGX_CreateDriver)".
std::string_view DoingOf(Step step);
std::optional<Step> StepWithId(std::string_view id);

class StepObserver {
public:
    virtual void Enter(Step step) = 0;
    // The module is loaded and usable, before its first call.
    virtual void ModuleLoaded(const tools::ModuleLoader&) {}

protected:
    ~StepObserver() = default;
};

}  // namespace tolm::zgxhost
