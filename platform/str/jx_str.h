// jx_str: operations over plain terminated 8-bit strings.
//
// Strings made by jx_str_create are tracked allocations of the memory manager
// owned by the caller (jx_str_destroy releases them). Case changes touch only
// the ASCII letters; number conversions use the C locale. Errors follow the
// module pattern ("String"): shown only when verbose, failure value returned.
#pragma once
#include <cstdint>

#include "platform/error/jx_error.h"

int jx_str_init(JX_MODULE_INIT* init);
int jx_str_deinit();
// Allocates length + 1 bytes (length 0: the text's length + 1) and copies;
// text null and length 0: *out = null, result 0 without an error.
int jx_str_create(char** out, const char* text, uint16_t length);
int jx_str_destroy(char* s);
// Copies only when the source is no longer than the text the destination holds now.
int jx_str_copy(char* destination, const char* source);
// Appends only when the result is no longer than the text the destination holds
// now, which refuses every non-empty source (the destination's capacity is unknown).
int jx_str_concat(char* destination, const char* source);
int jx_str_length(const char* text);
int jx_str_find(const char* text, const char* pattern);  // index or -1
void jx_str_upper(char* text);
void jx_str_lower(char* text);
void jx_str_trim(char* text);  // spaces (32) only
void jx_str_replace_char(char* text, char old_char, char new_char);
// Cuts the first field (up to `separator` or `maximum` characters) into `field`
// (maximum + 1 bytes) and moves the rest of the text to its start.
char* jx_str_cut_field(char* text, char separator, char* field, int32_t maximum);

int jx_str_to_int(const char* text);
long jx_str_to_long(const char* text);
float jx_str_to_float(const char* text);
double jx_str_to_double(const char* text);
int jx_str_print(const char* text);
int jx_str_print_line(const char* text);

int jx_str_from_short(char* buf, int16_t v);
int jx_str_from_ushort(char* buf, uint16_t v);
int jx_str_from_int(char* buf, int v);
int jx_str_from_uint(char* buf, unsigned v);
int jx_str_from_long(char* buf, long v);
int jx_str_from_ulong(char* buf, unsigned long v);
int jx_str_from_float(char* buf, float v);
int jx_str_from_double(char* buf, double v);
int jx_str_from_char(char* buf, signed char v);
int jx_str_from_uchar(char* buf, unsigned char v);

// The tokenizer of the engines' text files: skips the characters of `skip`,
// copies up to the next character of `stop` or the end (at most out_size - 1
// bytes; the rest is cut), leaves *cursor on that character and upper-cases
// the copy when `upper` is set. Returns the token's whole length in the text,
// so a result of out_size or more tells the caller the copy was cut.
int32_t jx_str_get_token(const char** cursor, char* out, int32_t out_size, const char* skip, const char* stop,
                         int upper);

// C-locale number parsing shared by every reader of text files: decimal only
// (no hex floats, no "inf"/"nan"), leading spaces skipped, as strtod/strtol.
double jx_str_parse_double(const char* text, const char** end);
long jx_str_parse_long(const char* text, const char** end);
