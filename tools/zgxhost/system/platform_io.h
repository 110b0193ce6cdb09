#pragma once
// What zgxhost asks of the system, in its two flavours: its arguments and file names in
// UTF-8, and whether a stream is a person's terminal.
#include <cstdio>
#include <string>
#include <vector>

namespace tolm::zgxhost {

// This program's arguments, the program name first, in UTF-8 whatever the system's code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The path of this program's own file.
std::string ProgramPath();

// std::fopen for a UTF-8 path.
std::FILE* OpenFile(const std::string& path, const char* mode);
// Names the file at `from` `to`, at once for a reader that waits for `to`, over a file there.
bool RenameFile(const std::string& from, const std::string& to);

bool IsTerminal(std::FILE* stream);
// Lines on `stream` end in "\n" alone, as natively: a Windows stream in text mode writes "\r\n",
// and output that is compared across platforms must not differ by it.
void KeepLineEnds(std::FILE* stream);
// What is printed on `stream`, unless it is a console, waits in its buffer until the buffer
// fills or is flushed. The Windows C run-time writes NUL or any character device unbuffered, a
// system call a character (about 50 us each under Wine, 2 ms for the replay's last line);
// natively only a terminal is written a line at a time, as it should be.
void BufferOutput(std::FILE* stream);
// Sets a variable of this process's environment, which the processes it starts inherit.
bool SetEnvironment(const std::string& name, const std::string& value);

}  // namespace tolm::zgxhost
