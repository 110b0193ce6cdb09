#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "tools/wide_text/wide_text.h"
#include "tools/zgxhost/system/command_line_words.h"
#include "tools/zgxhost/system/platform_io.h"

namespace tolm::zgxhost {

// argv is in the ANSI code page, which loses every character outside it; the wide command
// line has them all.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
    const std::string commandLine = tools::Narrow(GetCommandLineW());
    if (commandLine.empty()) return {argv, argv + argc};
    return CommandLineWords(commandLine);
}

std::string ProgramPath() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return tools::Narrow(path);
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    // Not inherited ("N"): a child process started meanwhile would hold the file open, and
    // renaming or removing it would then fail.
    return _wfopen(tools::Widen(path).c_str(), tools::Widen(std::string(mode) + "N").c_str());
}

bool RenameFile(const std::string& from, const std::string& to) {
    return MoveFileExW(tools::Widen(from).c_str(), tools::Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

void KeepLineEnds(std::FILE* stream) {
    std::fflush(stream);
    _setmode(_fileno(stream), _O_BINARY);
}

void BufferOutput(std::FILE* stream) {
    // A console is left as it is: there the C run-time's buffering is whole blocks, and the
    // lines would then come out of order with the error stream's.
    DWORD mode = 0;
    if (GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode)) return;
    std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
}

bool SetEnvironment(const std::string& name, const std::string& value) {
    return SetEnvironmentVariableW(tools::Widen(name).c_str(), tools::Widen(value).c_str()) != 0;
}

}  // namespace tolm::zgxhost
