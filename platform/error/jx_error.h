// jx_error: the module registry and the error reports of the platform library.
//
// Every module registers its name and its table of error texts here and keeps
// the address of its init record, whose first 32-bit word is its verbose switch.
// A module raises an error as (its index, a row of its table) after optionally
// writing the detail text; the error is shown in an "Alert" box only while the
// module's verbose switch (or the force switch) is on, and the module returns
// its failure value either way. A null record counts as verbose off; a module
// whose registration failed has index -1 and its errors are dropped.
#pragma once
#include <cstdarg>
#include <cstdint>

// The game-owned init record of a module. Modules whose records carry more
// words declare their own record beginning with the verbose switch.
struct JX_MODULE_INIT {
  int32_t verbose;
};

enum { JX_ERROR_MAX_MODULES = 100, JX_ERROR_NAME_MAX = 40, JX_ERROR_DETAIL_SIZE = 512, JX_ERROR_FILE_LINE_SIZE = 256 };

// Deletes Warning.txt when verbose (not in the fourth game's build), empties the
// registry and registers "Error" itself. Returns 1.
int jx_error_init(JX_MODULE_INIT* init);
int jx_error_deinit();

// Registers a module: `table` is an array of texts ended by a null entry, kept
// by address. Returns the module's index, or -1 when 100 are registered.
int jx_error_register(const char* name, const char* const* table);

// Shows the pending error in the "Alert" box and empties the detail text.
void jx_error_report();
// Shows `text` in a box captioned "Alert" (OK, exclamation), whatever the switches.
void jx_error_alert(const char* text);
// Formats "(File: %s, Line: %d)", appended to every later report.
void jx_error_set_file_line(const char* file, int32_t line);

// The raising pattern: sets the pending error to (module, row) and reports it
// when the record's verbose switch (the first int32 of `init_record`) or the
// force switch is on. A module index of -1 does nothing.
void jx_error_raise(int module, int row, const void* init_record);

// The detail text (512 bytes): formatted with truncation, never overflowing.
void jx_error_set_detail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void jx_error_set_detail_v(const char* fmt, va_list ap);
const char* jx_error_detail();
// The detail buffer itself, for callers that format into it (capacity JX_ERROR_DETAIL_SIZE).
char* jx_error_detail_buffer();
const char* jx_error_file_line();

// The force switch: when on, every module reports as if verbose.
void jx_error_set_force(int32_t on);
int32_t jx_error_force();

// Registry queries (for reports and tests).
int jx_error_module_count();
const char* jx_error_module_name(int module);
// Text of the pending error as the next report would show it (for tests).
int jx_error_pending_module();
int jx_error_pending_row();

// True when a module with this record should report now.
bool jx_error_is_verbose(const void* init_record);
