#pragma once
// One whole host session against a driver module, as the report's data.
#include <optional>
#include <string>
#include <vector>

#include "tools/zgxhost/report/document.h"
#include "tools/zgxhost/session/session_steps.h"

namespace tolm::zgxhost {

struct SessionOptions {
    std::string modulePath;
    std::optional<std::string> meshPath;       // the built-in cube when absent
    std::optional<std::vector<float>> camera;  // framing the mesh when absent
    std::optional<std::string> svgPath;        // where to draw the block data read back
    // A test hook: zgxhost runs out of memory (std::bad_alloc) as this step starts.
    std::optional<Step> outOfMemoryIn;
};

// Runs the session and returns its report: what the module answered and every check, held,
// failed or not run. Tells `steps` each step as it starts. Throws InputError for a mesh or
// module that cannot be used, ToolError or std::bad_alloc when zgxhost cannot go on.
Report RunSession(const SessionOptions& options, StepObserver& steps);

// The exit status that a finished session's report stands for: a failed check first, as the
// module's fault; then a picture that could not be written; otherwise every check held.
int StatusOf(const Report& report);

}  // namespace tolm::zgxhost
