// jxsetup [/INIFILE=<filename>] [/Setup Display]: the display setup tool.
// Without JXSetup.ini in the working folder, "/Setup Display" (the default
// when no argument is given) asks for the 3D card and writes the [Display]
// keys into the INI named by /INIFILE= (folders separated by '\', since '/'
// starts the next parameter).
#include "tools/jxsetup/jxsetup_lib.h"

int main(int argc, char** argv) {
  char line[4096];
  setup_command_line(argc, argv, line, sizeof line);
  return setup_main(line);
}
