#include "tasks/AtlasProject.hpp"

#include <string>

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TAtlasProject project;
    if (ParseAtlasProject(text, "/projects", project).empty()) {
        // What was read writes back and reads again to the same project.
        TAtlasProject again;
        if (!ParseAtlasProject(AtlasProjectText(project, "/projects"), "/projects", again).empty() || !(again == project))
            __builtin_trap();
    }
    return 0;
}
