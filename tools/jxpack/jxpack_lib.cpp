/*
 * Packs files into one archive: the members' data first, then a table of names, offsets, sizes and
 * keys, then a 13-byte trailer that locates the table. jxpack_collect turns a folder into members,
 * taking each name from jxpack_member_name and each key from jxpack_key_for. jxpack_write checks
 * the total size, has jxpack_build lay out the bytes in memory and hands them to os_file_replace.
 * Data is XORed with its member's key and the table with the table key, while the trailer stays
 * plain.
 */
#include "tools/jxpack/jxpack_lib.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "os/os_file.h"

namespace {

// Lowest byte first: 0xBABEFACE is stored as CE FA BE BA.
void put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

// XOR of every byte with `key`, eight bytes at a time.
void xor_bytes(uint8_t* p, size_t n, uint8_t key) {
  // The multiplication repeats the key in all eight bytes, 0x5A giving 0x5A5A5A5A5A5A5A5A, so byte
  // order doesn't matter. The memcpy calls allow p to be unaligned.
  const uint64_t key8 = 0x0101010101010101ull * key;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    memcpy(&w, p + i, 8);
    w ^= key8;
    memcpy(p + i, &w, 8);
  }
  for (; i < n; ++i) p[i] ^= key;
}

bool read_all(const std::filesystem::path& p, std::vector<uint8_t>* out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

std::vector<uint8_t> jxpack_build(const std::vector<JXPACK_MEMBER>& members, uint8_t table_key) {
  size_t data = 0, names = 0;
  for (const JXPACK_MEMBER& m : members) {
    data += m.data.size();
    // 15 is two terminating zeros, three 32-bit numbers and the key byte.
    names += m.first.size() + m.second.size() + 15;
  }
  std::vector<uint8_t> out, table;
  out.reserve(data + names + 13);
  table.reserve(names);
  for (const JXPACK_MEMBER& m : members) {
    // Taken before the data is appended, so it counts from the start of the archive.
    uint32_t offset = uint32_t(out.size());
    out.insert(out.end(), m.data.begin(), m.data.end());
    xor_bytes(out.data() + offset, m.data.size(), m.key);
    table.insert(table.end(), m.first.begin(), m.first.end());
    table.push_back(0);
    table.insert(table.end(), m.second.begin(), m.second.end());
    table.push_back(0);
    put32(&table, offset);
    put32(&table, uint32_t(m.data.size()));
    put32(&table, 0);
    table.push_back(m.key);
  }
  uint32_t table_offset = uint32_t(out.size());
  out.insert(out.end(), table.begin(), table.end());
  xor_bytes(out.data() + table_offset, table.size(), table_key);
  put32(&out, 0xBABEFACEu);
  put32(&out, table_offset);
  put32(&out, uint32_t(members.size()));
  out.push_back(table_key);
  return out;
}

bool jxpack_write(const std::string& path, const std::vector<JXPACK_MEMBER>& members, uint8_t table_key,
                  std::string* error) {
  // Summed in 64 bits before building, because jxpack_build narrows offsets and sizes to 32 bits.
  // The 13 is the trailer.
  uint64_t total = 13;
  for (const JXPACK_MEMBER& m : members) total += m.data.size() + m.first.size() + m.second.size() + 15;
  if (total > 0xFFFFFFFFu) {
    if (error) *error = "archive larger than 4 GiB";
    return false;
  }
  std::vector<uint8_t> bytes = jxpack_build(members, table_key);
  if (!os_file_replace(path.c_str(), bytes.data(), bytes.size())) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

// For example, "maps/a.pcx" becomes "MAPS\A.PCX".
std::string jxpack_member_name(const std::string& relative) {
  std::string n = relative;
  for (char& c : n) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return n;
}

uint8_t jxpack_key_for(const std::string& name) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  // Folds the four hash bytes into one. A result of 0 is replaced, since XOR with 0 would leave
  // the data unchanged.
  uint8_t k = uint8_t(h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24));
  return k ? k : 0x5A;
}

bool jxpack_collect(const std::string& folder, const std::vector<std::string>& only,
                    std::vector<JXPACK_MEMBER>* out, std::string* error) {
  namespace fs = std::filesystem;
  std::vector<std::string> rel;
  std::error_code ec;
  if (only.empty()) {
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file()) rel.push_back(fs::relative(it->path(), folder).generic_string());
    if (ec) {
      if (error) *error = "cannot list " + folder + ": " + ec.message();
      return false;
    }
    // Directory order is unspecified; sorting makes the same folder give the same member order. A
    // list in `only` keeps the caller's order.
    std::sort(rel.begin(), rel.end());
  } else {
    rel = only;
  }
  for (const std::string& r : rel) {
    JXPACK_MEMBER m;
    m.first = m.second = jxpack_member_name(r);
    m.key = jxpack_key_for(m.first);
    // Opens the file by its original spelling, not the upper-cased member name, which matters on
    // case-sensitive file systems. Members already appended stay in `out` after a failure.
    if (!read_all(fs::path(folder) / r, &m.data)) {
      if (error) *error = "cannot read " + r;
      return false;
    }
    out->push_back(std::move(m));
  }
  return true;
}
