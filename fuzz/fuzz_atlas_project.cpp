#include "tasks/AtlasProject.hpp"

#include <string>

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TAtlasProject project;
    if (ParseAtlasProject(text, "/projects", project).empty()) {
        // What was read writes back as a project that reads again, with the same settings and
        // as many inputs (a path's spelling may change: values lose surrounding blanks).
        TAtlasProject again;
        if (!ParseAtlasProject(AtlasProjectText(project, "/projects"), "/projects", again).empty() ||
            !(again.Settings == project.Settings) || again.Inputs.size() != project.Inputs.size())
            __builtin_trap();
    }
    return 0;
}
