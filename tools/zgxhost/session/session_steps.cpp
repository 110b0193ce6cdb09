/*
 * Keeps one compile-time table that ties a step to a short id and a phrase, and answers lookups
 * from it. From a step, the row is picked by index; from an id, the rows are searched in turn. The
 * strings are literals, so the views handed out stay valid for the whole run.
 */
#include "tools/zgxhost/session/session_steps.h"

#include <array>

#include "tools/zgxhost/session/enum_table.h"

namespace tolm::zgxhost {
namespace {

struct StepNames {
    Step step;
    std::string_view id;
    std::string_view doing;
};

constexpr std::array kSteps = {
    StepNames{Step::ReadMesh, "mesh", "reading the mesh"},
    StepNames{Step::LoadModule, "load", "loading the module"},
    StepNames{Step::CreateDriver, "create", "creating the driver (ZGX_CreateDriver)"},
    StepNames{Step::StartUpAnswers, "startup", "asking the driver for its start-up answers"},
    StepNames{Step::SetCamera, "camera", "setting the camera (SetCamera, GetViewProjection)"},
    StepNames{Step::CreateObject, "object", "creating a scene object (CreateObject)"},
    StepNames{Step::BuildBlock, "block", "building the vertex block (BuildVertexBlock)"},
    StepNames{Step::ReadBack, "readback", "reading the block data back (CMD_GET_BLOCK_DATA)"},
    StepNames{Step::Release, "release", "releasing the object with its collision data (CMD_RELEASE)"},
    StepNames{Step::DrawPicture, "picture", "drawing the picture of the block data (--svg)"},
    StepNames{Step::DeleteDriver, "delete", "deleting the driver (ZGX_DeleteDriver)"},
    StepNames{Step::Unload, "unload", "unloading the module"},
};

static_assert(RowsInEnumOrder(kSteps, &StepNames::step), "one entry for each step, in the order of Step");

// The enumerator's numeric value is the index and is not range-checked, so a Step cast from an
// arbitrary integer could read past the table.
const StepNames& NamesOf(Step step) { return kSteps[static_cast<std::size_t>(step)]; }

}  // namespace

std::string_view IdOf(Step step) { return NamesOf(step).id; }
std::string_view DoingOf(Step step) { return NamesOf(step).doing; }

// The match is exact and case-sensitive: "load" fails against "mesh", then matches the second row
// and gives LoadModule, while "Load" gives nullopt.
std::optional<Step> StepWithId(std::string_view id) {
    for (const StepNames& names : kSteps) {
        if (names.id == id) return names.step;
    }
    return std::nullopt;
}

}  // namespace tolm::zgxhost
