// os_file: the one path resolver every disk open goes through.
//
// The games name their files the way their first system did: '\' between
// folders and any letter case ("DATA\Texts.txt"). Here '\' becomes '/', and
// each component is matched without regard to case (ASCII) against the listing
// of its folder; an exact match wins, then the first match in byte order. A
// component that matches nothing is kept as given, so a file that is created
// gets the caller's name, while one that exists in another case is reused.
// Folder listings are cached and dropped when the folder's times change or
// when this layer creates, removes or renames something in it. Thread-safe.
//
// Whole files (settings, scores, saves, pictures, maps) are replaced rather
// than rewritten: os_file_replace_open gives a stream on a temporary file in
// the target's folder, and os_file_replace_commit renames it over the target
// once everything is written and synced, so a failed write, close or rename
// leaves the old file as it was and no temporary file behind.
#pragma once
#include <cstddef>
#include <cstdio>

// Resolves `path` into `out` (cap bytes). Returns 1, or 0 when the path is
// null or the result does not fit (out then holds the empty text).
int os_file_resolve(const char* path, char* out, size_t cap);

// fopen of the resolved path; a mode that creates drops the folder's listing.
FILE* os_fopen(const char* path, const char* mode);
// remove() and rename() of resolved paths; 0 on success, -1 on failure.
// The destination of a rename reuses an existing name in another case.
int os_remove(const char* path);
int os_rename(const char* from, const char* to);
// 1 when the resolved path names an existing regular file.
int os_file_exists(const char* path);
// 1 when both resolved paths name one existing file (a link, another case or
// another spelling of the same path included).
int os_file_same(const char* a, const char* b);

// Creates `path` empty only when no file of that name exists, in any case.
// 1 when created, 0 when the name is taken, -1 on any other failure.
int os_file_create_new(const char* path);

// Opens ("wb") a temporary file beside the resolved target; null when the
// path does not resolve, the target exists but is no regular file, or the
// temporary file cannot be made. A symbolic link is followed: its file is the
// one replaced. End the stream with exactly one of commit or abort, never
// fclose.
FILE* os_file_replace_open(const char* path);
// Flushes, syncs and closes the stream and renames the temporary file over the
// target, which keeps an existing target's permissions. 1 on success; 0 when a
// write, the sync, the close or the rename failed: the temporary file is then
// removed and the target left untouched. 0 for a stream not from replace_open.
int os_file_replace_commit(FILE* f);
// Closes and removes the temporary file; the target is untouched. Null is ignored.
void os_file_replace_abort(FILE* f);
// Replaces `path` with the `size` bytes at `data` as above; 1 or 0 as commit.
int os_file_replace(const char* path, const void* data, size_t size);

// Drops every cached listing (after changes made behind the layer's back
// within the file system's time granularity).
void os_file_cache_clear();
