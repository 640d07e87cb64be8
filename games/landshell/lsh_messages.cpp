// Numbered messages from the messages file (INI form) and the credits
// scroller over the credits demo.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "games/common/jx_format.h"
#include "games/landshell/lsh_shell.h"
#include "platform/bit/jx_bit_blit.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "platform/msgbox/jx_msgbox.h"

namespace landshell {

namespace {

// The one scroller state: credits_update moves it on, credits_draw reads it, and credits() hands
// it out by reference.
Credits g_credits;

constexpr JX_RECT kDefaultRect = {10, 50, 300, 40};

// The copy belongs to the caller, who releases it with jx_mem_free; it is null when memory runs
// out.
char* copy_text(const char* text) {
  const size_t n = strlen(text);
  auto* p = static_cast<char*>(jx_mem_malloc(int32_t(n + 1)));
  if (p) memcpy(p, text, n + 1);
  return p;
}

// out must hold MESSAGE_TEXT bytes; it is emptied first, and the result comes from the reader's
// failure flag, not from the text.
bool read_text(const char* section, const char* key, char* out, const char* file) {
  out[0] = 0;
  jx_io_ini_read_string(section, key, out, MESSAGE_TEXT, file);
  return !jx_io_ini_read_failed(1);
}

// The value when the key holds one; *out is left alone otherwise.
bool read_int(const char* section, const char* key, int* out, const char* file) {
  int v = 0;
  if (!jx_io_ini_read_int(section, key, &v, file)) return false;
  *out = v;
  return true;
}

// "x,y,w,h" in percent (above 0) or negated pixels; false unless four numbers.
bool read_rect(const char* section, const char* file, JX_RECT* out) {
  char text[MESSAGE_TEXT];
  if (!read_text(section, "Rect", text, file)) return false;
  long v[4];
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    v[i] = strtol(p, &end, 10);
    // strtol leaves end at the start when it finds no digits, so "1,2,3" fails at its missing
    // comma and "1,,3,4" fails here.
    if (end == p) return false;
    p = end;
    while (*p == ' ') ++p;
    if (i < 3) {
      if (*p != ',') return false;
      ++p;
    }
  }
  // long may be wider than 32 bits, so the numbers are clamped before they are narrowed.
  auto clampi = [](long x) { return int32_t(std::clamp<long>(x, INT32_MIN, INT32_MAX)); };
  *out = JX_RECT{message_rect_value(clampi(v[0]), DESIGN_WIDTH), message_rect_value(clampi(v[1]), DESIGN_HEIGHT),
                 message_rect_value(clampi(v[2]), DESIGN_WIDTH), message_rect_value(clampi(v[3]), DESIGN_HEIGHT)};
  return true;
}

// Missing keys fall back to defaults; null comes back only when the record itself can't be
// allocated.
Message* load_message(const char* section, const char* file) {
  auto* m = static_cast<Message*>(jx_mem_calloc(1, sizeof(Message)));
  if (!m) return nullptr;
  char text[MESSAGE_TEXT];
  if (read_text(section, "Text", text, file)) m->text = copy_text(text);
  // A single blank in the file stands for no format.
  if (read_text(section, "Format", text, file) && strcmp(text, " ") != 0) m->format = copy_text(text);
  if (!read_rect(section, file, &m->rect)) m->rect = kDefaultRect;
  int font = 1;
  read_int(section, "Font", &font, file);
  int translucency = 0;
  read_int(section, "Transparency", &translucency, file);
  m->translucency = translucency;
  // Font=0 with Transparency=40 gives 4 + 256 = 260; font 1 without transparency gives 12.
  m->flags = int16_t((font == 1 ? 12 : 4) | (translucency > 0 ? 256 : 0));
  // The address of a field inside the record is registered, so the record must not move or be
  // freed until messages_free has removed it.
  jx_dsp_rect_add(&m->rect);
  return m;
}

}  // namespace

// 50 with size 320 gives 160, while -20 gives 20 pixels whatever the size. The 64-bit arithmetic
// keeps the product, and the negation of INT32_MIN, from overflowing before the clamp.
int16_t message_rect_value(int32_t value, int32_t size) {
  const int64_t v = value > 0 ? int64_t(value) * size / 100 : -int64_t(value);
  return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

MessageList* messages_load(const char* file) {
  if (!file || !*file || !jx_io_exists(file, JX_IO_EXISTS_ARCHIVE | JX_IO_EXISTS_DISK)) return nullptr;
  JX_INI_KEPT_OPEN kept(file);
  int count = 0;
  // The count is checked before it sizes the array below.
  if (!read_int("Messages", "NumMessages", &count, file) || count < 0 || count > MAX_MESSAGE_COUNT) return nullptr;
  auto* list = static_cast<MessageList*>(jx_mem_calloc(1, sizeof(MessageList)));
  if (!list) return nullptr;
  if (count > 0) {
    list->entries = static_cast<Message**>(jx_mem_calloc(count, sizeof(Message*)));
    if (!list->entries) {
      jx_mem_free(list);
      return nullptr;
    }
  }
  list->count = count;
  for (int n = 1; n <= count; ++n) {
    char key[32], section[MESSAGE_TEXT];
    snprintf(key, sizeof key, "Message_%02d", n);
    // The key's value is the name of the section that holds the message.
    if (!read_text("Messages", key, section, file)) {
      char text[2 * MESSAGE_TEXT + 64];
      snprintf(text, sizeof text, "Sorry, I can't find Message %s in %s", key, file);
      jx_dsp_message_box(text, nullptr, 0);
      // The entry stays null, so the other messages keep their numbers; messages_free and
      // message_draw both skip null entries.
      continue;
    }
    list->entries[n - 1] = load_message(section, file);
  }
  return list;
}

void messages_free(MessageList* list) {
  if (!list) return;
  for (int32_t i = 0; i < list->count; ++i) {
    Message* m = list->entries[i];
    if (!m) continue;
    jx_dsp_rect_remove(&m->rect);
    if (m->text) jx_mem_free(m->text);
    if (m->format) jx_mem_free(m->format);
    jx_mem_free(m);
  }
  if (list->entries) jx_mem_free(list->entries);
  jx_mem_free(list);
}

// A format from the file is used only when it passes the check for the value's kind. "Level %d"
// with 3 shows "Level 3", but "%d keys" with a text value falls back to the message's own text.
void message_text(const Message& m, const MessageValue& value, char* out, size_t cap) {
  if (!cap) return;
  out[0] = 0;
  if (!m.text) return;
  if (m.format && value.kind == MessageValue::INTEGER && jx_format_check(m.format, JX_FORMAT_INTEGER)) {
    jx_format_int(out, cap, m.format, value.number);
    return;
  }
  if (m.format && value.kind == MessageValue::TEXT && jx_format_check(m.format, JX_FORMAT_TEXT)) {
    jx_format_text(out, cap, m.format, value.text ? value.text : "");
    return;
  }
  // The text is passed as an argument, so a percent sign in it is printed and not taken as a
  // conversion.
  snprintf(out, cap, "%s", m.text);
}

void message_draw(const MessageList* list, int32_t n, const MessageContext& context) {
  // Message 1 is the exception that is drawn even while a menu is shown.
  if (n != 1 && context.menu_shown && context.menu_shown()) return;
  if (!list || n < 1 || n > list->count || !list->entries[n - 1] || !list->entries[n - 1]->text) return;
  const Message& m = *list->entries[n - 1];
  const MessageValue value = context.value ? context.value(n) : MessageValue{};
  char text[MESSAGE_TEXT];
  message_text(m, value, text, sizeof text);
  if (m.translucency > 0) jx_bit_set_translucency(m.translucency);
  jx_font_printf(context.font, context.screen, &m.rect, m.flags, "%s", text);
}

// ---- Credits ----

Credits& credits() { return g_credits; }

// Starts the scroller again from its initial values but keeps the on switch as it was.
void credits_reset() {
  const bool on = g_credits.on;
  g_credits = Credits{};
  g_credits.on = on;
}

void credits_update() {
  if (++g_credits.timer < g_credits.duration) return;
  g_credits.timer = 0;
  // Stopping at the largest value avoids signed overflow; an index past the last credit just draws
  // nothing.
  if (g_credits.current < INT32_MAX) ++g_credits.current;
}

JX_RECT scale_rect_to_screen(const JX_RECT& percent, const PCX_BITMAP& screen) {
  auto scale = [](int16_t v, int32_t size) {
    // The cast drops the fraction: 14 percent of 240 is 33.6 and gives 33.
    return int16_t(std::clamp<int64_t>(int64_t(double(v) * 0.01 * size), INT16_MIN, INT16_MAX));
  };
  return JX_RECT{scale(percent.x, screen.width), scale(percent.y, screen.height), scale(percent.w, screen.width),
                 scale(percent.h, screen.height)};
}

void credits_draw(const JX_FONT* font, PCX_BITMAP* screen) {
  const Levels& l = levels();
  const int32_t c = g_credits.current;
  if (!screen || c < 0 || c >= l.credit_count) return;
  const Credit& credit = l.credits[c];
  for (int32_t i = 0; i < credit.line_count && i < CREDIT_LINES; ++i) {
    const char* line = credit.lines[i] ? credit.lines[i] : "";
    const bool translucent = line[0] == '@';
    if (translucent) ++line;
    jx_bit_set_translucency(translucent ? 50 : 0);
    const JX_RECT r = scale_rect_to_screen(JX_RECT{10, int16_t(6 * i + 2), 80, 6}, *screen);
    char text[MESSAGE_TEXT];
    const int len = int(strnlen(line, MESSAGE_TEXT - 1));
    // Short lines get equal blanks on both sides: 7 characters get (18 - 7) / 2 = 5 each, 17 in
    // all.
    const int pad = len < 18 ? (18 - len) / 2 : 0;
    snprintf(text, sizeof text, "%*s%.*s%*s", pad, "", len, line, pad, "");
    jx_font_printf(font, screen, &r, 268, "%s", text);
  }
  // Translucency is a shared setting, so it is cleared or it would carry over from a last line
  // marked '@' to later drawing.
  jx_bit_set_translucency(0);
}

}  // namespace landshell
