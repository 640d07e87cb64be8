// jxpack: writes resource archives.
//
// Layout: the members' bytes one after another, each byte XOR its member's
// key; then the table of contents, each byte XOR the table key; then the
// 13-byte trailer {0xBABEFACE, table offset, entry count, table key}, all
// numbers little-endian. A table entry is the first name and the second name
// (each terminated), then offset, size, a reserved zero word and the key.
// Member names are stored as the games ask for them: '\' between folders,
// upper case.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct JXPACK_MEMBER {
  std::string first;   // e.g. "DATA\TEXTS.TXT"
  std::string second;  // a second name the member opens by (may equal first)
  std::vector<uint8_t> data;
  uint8_t key = 0;
};

// The archive's bytes.
std::vector<uint8_t> jxpack_build(const std::vector<JXPACK_MEMBER>& members, uint8_t table_key);
// Writes the archive to `path`; false (and a message in *error) on failure.
bool jxpack_write(const std::string& path, const std::vector<JXPACK_MEMBER>& members, uint8_t table_key,
                  std::string* error);
// The member name of a path relative to the packed folder: '/' becomes '\', upper case.
std::string jxpack_member_name(const std::string& relative);
// A member's key: a nonzero byte derived from its name (the same name, the same key).
uint8_t jxpack_key_for(const std::string& name);
// Reads the files of `folder` (all of them, recursively, in byte order of their
// relative paths, or only `only` when not empty) into members named by
// jxpack_member_name, each with its own key.
bool jxpack_collect(const std::string& folder, const std::vector<std::string>& only,
                    std::vector<JXPACK_MEMBER>* out, std::string* error);
