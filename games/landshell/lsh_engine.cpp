// The landscape engine as the program frame sees it: the platform ties and a
// clean report state before the display starts, the engine's fatal path
// (error.txt, then the close), the present step while OpenGL is not up, and
// the engine's view of the virtual screen after a resize.
#include <string>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "games/common/jx_frame.h"
#include "games/landshell/lsh_shell.h"
#include "os/os_file.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/msgbox/jx_msgbox.h"

namespace landshell {

namespace {

void (*g_on_fatal)(int) = nullptr;

void close_request() { jx_dsp_quit(); }
void exit_hook(int code) {
  if (g_on_fatal) g_on_fatal(code ? code : 1);
}

// The run starts from a clean report state, with the platform's ties to the
// engine in place before the display starts (its OpenGL device, textures).
void install_fatal(void (*on_fatal)(int code)) {
  g_on_fatal = on_fatal;
  if (on_fatal) {
    gen_info_reset();
    gen_platform_ties_install();
  }
  gen_set_exit_hook(on_fatal ? exit_hook : nullptr);
  gen_set_close_request(on_fatal ? close_request : nullptr);
}
bool fatal_happened() { return gen_error_happened() != 0; }
void start(PCX_BITMAP* screen) { gen_gl_set_screen_buffer(screen->pixels); }
void stop() {
  gen_set_exit_hook(nullptr);
  gen_set_close_request(nullptr);
  gen_platform_ties_remove();
  g_on_fatal = nullptr;
}

// One box, captioned "Error", with error.txt as the engine wrote it.
void fatal_report() {
  std::string text;
  if (FILE* f = os_fopen("error.txt", "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < 60000) text.append(buffer, n);
    fclose(f);
  }
  jx_dsp_message_box(text.c_str(), "Error", 0);
}
void present(PCX_BITMAP* screen) {
  if (gen_gl_is_inited()) return;  // the game's frame swapped the buffers itself
  jx_dsp_draw_bitmap(screen, 0);
  jx_dsp_present();
}
void resize(PCX_BITMAP* screen, bool follow) {
  gen_gl_set_screen_buffer(screen->pixels);
  if (follow) gen_gl_set_screen_size(screen->line_width, screen->line_count);
}

const jxframe::EngineAdapter kAdapter = {install_fatal, fatal_happened, start, stop, present, resize, fatal_report};

}  // namespace

const jxframe::EngineAdapter& landscape_engine() { return kAdapter; }

}  // namespace landshell
