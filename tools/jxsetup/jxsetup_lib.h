// jxsetup: asks which 3D card is installed, puts the matching OpenGL driver in
// place as "OpenGL32.dll" in the working folder (where the games load it
// from) and writes display settings into a game's settings INI.
//
// The tool stands on the os layer alone: its boxes and its one dialog
// ("OpenGLSetup") go through os_window, its files through os_file, so the
// games' names ("OGLDrivr\Mesa3Dfx.dll", any letter case) resolve. It reads
// and writes plain files with its own small INI reader and writer (no archive,
// no cache). Files it replaces (the driver copy, an INI it rewrites) are
// written whole to a temporary file and renamed over the old one, so a failed
// write leaves the old file as it was. Failures to copy or write are silent:
// the completion box follows all the same.
#pragma once
#include <cstddef>

// Button ids of the "OpenGLSetup" dialog (2 is its Exit).
enum {
  SETUP_ID_EXIT = 2,
  SETUP_ID_VOODOO2 = 42000,
  SETUP_ID_BANSHEE = 42010,
  SETUP_ID_OTHER = 42020,
  SETUP_ID_SOFTWARE = 42030,
};

// Runs the tool on a command line ("/Setup Display", "/INIFILE=<filename>";
// empty counts as "Setup /Setup Display"), or on JXSetup.ini when the working
// folder has one. Returns the program's exit code: 0, or 2 when the command
// line holds no valid parameters.
int setup_main(const char* command_line);

// The command line a program gets: argv[1..] joined by blanks ("" for none).
// At most cap - 1 characters are kept.
void setup_command_line(int argc, const char* const* argv, char* out, size_t cap);

// 1 when the file opens for reading.
int setup_file_exists(const char* name);
// Replaces `destination` with the bytes of `source`; 1, or 0 (the destination
// untouched) when the source cannot be read or the write fails.
int setup_file_copy(const char* destination, const char* source);

// [section] key of an INI file into `buffer` (at most size - 1 characters,
// always terminated when size > 0): lines are read in pieces of at most 254
// characters, a piece that starts with "[section]" opens the section, which
// ends at the next piece starting with '['; the value is the text after
// "key=" less up to two trailing CR or LF. Returns the characters copied;
// 0 (the buffer empty) when the file, the section or the key is missing.
int setup_ini_read_string(const char* section, const char* key, char* buffer, int size, const char* file);
// The value as a decimal number (leading blanks, a sign, digits; clamped to
// the int range); 0 when missing or not a number.
int setup_ini_read_int(const char* section, const char* key, const char* file);
// Sets [section] key=value in an INI file (CR LF lines; either line end
// read): a missing file is created with the section, a missing section is
// appended, a missing key is added at the end of its section's keys. 1, or 0
// when the file could not be read or written (it is then as it was).
int setup_ini_write(const char* section, const char* key, const char* value, const char* file);
