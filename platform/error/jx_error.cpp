/*
 * Keeps a registry of modules with their error texts and shows a raised error in an alert box.
 * Raising stores the module and row as the pending error, and the report combines these with the
 * shared detail and file-line texts. All of it lives in one global state, so initialisation must
 * come before registration, and an index is valid only until the next initialisation. The registry
 * reports its own errors the same way, as module "Error".
 */
#include "platform/error/jx_error.h"

#include <cstdio>
#include <cstring>

#include "os/os_file.h"
#include "os/os_window.h"
#include "platform/base/jx_base.h"
#include "platform/msgbox/jx_msgbox.h"

namespace {

// The name is copied, but the table stays the caller's and must live as long as the registry can
// report from it.
struct Module {
  char name[JX_ERROR_NAME_MAX + 1];
  const char* const* table;
  int rows;
};

struct ErrorState {
  Module modules[JX_ERROR_MAX_MODULES];
  int count = 0;
  int pending_module = 0;
  int pending_row = 0;
  char detail[JX_ERROR_DETAIL_SIZE] = {};
  char file_line[JX_ERROR_FILE_LINE_SIZE] = {};
  int32_t force = 0;
  const JX_MODULE_INIT* init = nullptr;
  int self = -1;
};

ErrorState g;

const char* const kErrorTable[] = {
    "Warning!  Too many modules in jx_error",
    "Warning!  Module name over 40 characters.  Tisk Tisk.",
    nullptr,
};

// A null table counts as 0 rows, so its errors are shown with an empty row text.
int count_rows(const char* const* table) {
  int n = 0;
  while (table && table[n]) ++n;
  return n;
}

}  // namespace

bool jx_error_is_verbose(const void* init_record) {
  if (g.force) return true;
  if (init_record == nullptr) return false;
  int32_t v;
  // Copies the first four bytes, so any record type that begins with the switch will do.
  memcpy(&v, init_record, sizeof v);
  return v != 0;
}

int jx_error_init(JX_MODULE_INIT* init) {
  // The fourth game's build keeps Warning.txt across runs whatever the switch.
  if (init && init->verbose && !jx_profile_is_vk()) os_remove("Warning.txt");
  memset(g.modules, 0, sizeof g.modules);
  g.count = 0;
  g.detail[0] = 0;
  g.file_line[0] = 0;
  g.pending_module = 0;
  g.pending_row = 0;
  g.init = init;
  // Stays -1 until "Error" has its index, which is 0 because the count was just reset. The force
  // switch is not reset here.
  g.self = -1;
  g.self = jx_error_register("Error", kErrorTable);
  return 1;
}

// The registry stays for the modules' last reports; the caller's record may go.
int jx_error_deinit() {
  g.init = nullptr;
  return 1;
}

int jx_error_register(const char* name, const char* const* table) {
  if (name == nullptr) name = "";
  if (g.count >= JX_ERROR_MAX_MODULES) {
    jx_error_raise(g.self, 0, g.init);
    return -1;
  }
  size_t len = strlen(name);
  // Only a warning: a name of 41 characters is cut to 40 and the module is still registered.
  if (len > JX_ERROR_NAME_MAX) {
    jx_error_raise(g.self, 1, g.init);
    len = JX_ERROR_NAME_MAX;
  }
  Module& m = g.modules[g.count];
  memcpy(m.name, name, len);
  m.name[len] = 0;
  m.table = table;
  m.rows = count_rows(table);
  return g.count++;
}

void jx_error_report() {
  const char* name = "";
  const char* row_text = "";
  if (g.pending_module >= 0 && g.pending_module < g.count) {
    const Module& m = g.modules[g.pending_module];
    name = m.name;
    // A row outside the table leaves the text empty, but the box still appears.
    if (g.pending_row >= 0 && g.pending_row < m.rows) row_text = m.table[g.pending_row];
  }
  // The box text is cut at 512 bytes, as it always was.
  char text[512];
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif
  if (g.file_line[0] == 0)
    snprintf(text, sizeof text, "In module %s \n\n %s\n\n%s", name, row_text, g.detail);
  else
    snprintf(text, sizeof text, "In module %s \n\n %s\n\n%s\n\n%s", name, row_text, g.detail, g.file_line);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  jx_dsp_message_box(text, "Alert", OS_MB_ICONEXCLAMATION);
  // Only the detail is used up; the file line and the pending error stay.
  g.detail[0] = 0;
}

void jx_error_alert(const char* text) { jx_dsp_message_box(text, "Alert", OS_MB_ICONEXCLAMATION); }

void jx_error_set_file_line(const char* file, int32_t line) {
  snprintf(g.file_line, sizeof g.file_line, "(File: %s, Line: %d)", file ? file : "(null)", int(line));
}

void jx_error_raise(int module, int row, const void* init_record) {
  // An index outside the registry is dropped before the pending error is touched.
  if (module < 0 || module >= g.count) return;
  // Stored even for a quiet module, so a later direct call of jx_error_report can still show it.
  g.pending_module = module;
  g.pending_row = row;
  if (jx_error_is_verbose(init_record)) jx_error_report();
}

void jx_error_set_detail_v(const char* fmt, va_list ap) { vsnprintf(g.detail, sizeof g.detail, fmt, ap); }

void jx_error_set_detail(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  jx_error_set_detail_v(fmt, ap);
  va_end(ap);
}

const char* jx_error_detail() { return g.detail; }
char* jx_error_detail_buffer() { return g.detail; }
const char* jx_error_file_line() { return g.file_line; }
void jx_error_set_force(int32_t on) { g.force = on; }
int32_t jx_error_force() { return g.force; }
int jx_error_module_count() { return g.count; }
const char* jx_error_module_name(int module) {
  return module >= 0 && module < g.count ? g.modules[module].name : nullptr;
}
int jx_error_pending_module() { return g.pending_module; }
int jx_error_pending_row() { return g.pending_row; }
