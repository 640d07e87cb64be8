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

// Drops every cached listing (after changes made behind the layer's back
// within the file system's time granularity).
void os_file_cache_clear();
