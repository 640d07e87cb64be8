// mp3tables: writes the Layer III decoder's table source from the standard's
// tables kept as JSON (huffman.json, scalefactor_bands.json, ...).
//
//   build/tools/mp3tables/mp3tables TABLES_FOLDER sound/mp3_tables.cpp
//
// The output is checked in; the build never reads the tables' folder. The
// converter stops without writing when a table does not have the shape the
// decoder relies on.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& why) {
  fprintf(stderr, "mp3tables: %s\n", why.c_str());
  exit(1);
}

// A small JSON reader: enough for plain data files (no escapes but \" and \\).
struct Json {
  enum Kind { Null, Number, String, Array, Object } kind = Null;
  double number = 0;
  std::string text;
  std::vector<Json> items;      // an array's items, or an object's values
  std::vector<std::string> keys;  // an object's keys

  const Json& operator[](const std::string& key) const {
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) return items[i];
    fail("missing key " + key);
  }
  const Json& operator[](size_t i) const {
    if (kind != Array || i >= items.size()) fail("index out of range");
    return items[i];
  }
  size_t size() const { return items.size(); }
  int as_int() const {
    if (kind != Number || number != std::floor(number)) fail("not an integer");
    return int(number);
  }
};

class Parser {
 public:
  explicit Parser(std::string s) : s_(std::move(s)) {}
  Json parse() {
    Json v = value();
    space();
    if (i_ != s_.size()) fail("trailing bytes");
    return v;
  }

 private:
  void space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  char peek() {
    space();
    if (i_ >= s_.size()) fail("unexpected end");
    return s_[i_];
  }
  void expect(char c) {
    if (peek() != c) fail(std::string("expected ") + c);
    ++i_;
  }
  std::string string() {
    expect('"');
    std::string out;
    while (i_ < s_.size() && s_[i_] != '"') {
      if (s_[i_] == '\\' && i_ + 1 < s_.size()) ++i_;
      out += s_[i_++];
    }
    expect('"');
    return out;
  }
  Json value() {
    Json v;
    const char c = peek();
    if (c == '{') {
      v.kind = Json::Object;
      ++i_;
      if (peek() == '}') return ++i_, v;
      for (;;) {
        v.keys.push_back(string());
        expect(':');
        v.items.push_back(value());
        if (peek() == ',') { ++i_; continue; }
        expect('}');
        return v;
      }
    }
    if (c == '[') {
      v.kind = Json::Array;
      ++i_;
      if (peek() == ']') return ++i_, v;
      for (;;) {
        v.items.push_back(value());
        if (peek() == ',') { ++i_; continue; }
        expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.kind = Json::String;
      v.text = string();
      return v;
    }
    if (s_.compare(i_, 4, "null") == 0) return i_ += 4, v;
    if (s_.compare(i_, 4, "true") == 0) return i_ += 4, v.kind = Json::Number, v.number = 1, v;
    if (s_.compare(i_, 5, "false") == 0) return i_ += 5, v.kind = Json::Number, v;
    const char* start = s_.c_str() + i_;
    char* end = nullptr;
    v.number = strtod(start, &end);
    if (end == start) fail("bad value");
    v.kind = Json::Number;
    i_ += size_t(end - start);
    return v;
  }
  std::string s_;
  size_t i_ = 0;
};

Json load(const std::string& folder, const char* name) {
  std::ifstream f(folder + "/" + name, std::ios::binary);
  if (!f) fail(std::string("cannot read ") + name);
  std::stringstream ss;
  ss << f.rdbuf();
  return Parser(ss.str()).parse();
}

// One Huffman code table: entries packed as the decoder reads them.
struct Code {
  uint32_t left;  // code word left-aligned in 19 bits
  int length, x, y;
};

constexpr int kMaxCode = 19;
constexpr int kCueBits = 8;  // the cue is indexed by a code's first bits
constexpr int kCue = 1 << kCueBits;

// Packs, sorts and checks one table: a complete prefix code; returns the
// packed entries and the cue (one entry per prefix of kCueBits, then the last).
std::vector<uint32_t> pack(std::vector<Code> codes, const std::string& what, std::vector<int>* cue) {
  std::sort(codes.begin(), codes.end(), [](const Code& a, const Code& b) { return a.left < b.left; });
  uint64_t kraft = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    kraft += uint64_t(1) << (kMaxCode - codes[i].length);
    if (i + 1 < codes.size() && codes[i].left + (uint32_t(1) << (kMaxCode - codes[i].length)) > codes[i + 1].left)
      fail(what + ": not a prefix code");
  }
  if (kraft != (uint64_t(1) << kMaxCode)) fail(what + ": incomplete code");
  std::vector<uint32_t> out;
  for (const Code& c : codes) out.push_back(c.left << 13 | uint32_t(c.length) << 8 | uint32_t(c.x) << 4 | uint32_t(c.y));
  // The entry that decodes the window p000...: the last one whose code is not above it.
  cue->assign(kCue + 1, 0);
  for (int p = 0; p < kCue; ++p) {
    const uint32_t w = uint32_t(p) << (kMaxCode - kCueBits);
    int last = 0;
    for (size_t i = 0; i < codes.size(); ++i)
      if (codes[i].left <= w) last = int(i);
    (*cue)[size_t(p)] = last;
  }
  (*cue)[kCue] = int(codes.size()) - 1;
  return out;
}

Code code_of(int length, const std::string& bits, int x, int y, const std::string& what) {
  if (length < 1 || length > kMaxCode || int(bits.size()) != length) fail(what + ": bad code length");
  uint32_t v = 0;
  for (char b : bits) {
    if (b != '0' && b != '1') fail(what + ": bad code bits");
    v = v << 1 | uint32_t(b - '0');
  }
  return Code{v << (kMaxCode - length), length, x, y};
}

// Items on one line, ", " between them.
std::string line(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out;
}

// Items as indented lines of per_line, each item followed by a comma.
std::string block(const std::vector<std::string>& items, size_t per_line) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    out += i % per_line == 0 ? "    " : " ";
    out += items[i] + ",";
    if (i % per_line == per_line - 1 || i + 1 == items.size()) out += "\n";
  }
  return out;
}

template <typename T>
std::vector<std::string> texts(const std::vector<T>& v) {
  std::vector<std::string> out;
  for (const T& x : v) out.push_back(std::to_string(x));
  return out;
}

std::string float_text(double v) {
  char buf[64];
  snprintf(buf, sizeof buf, "%.9gf", v);
  std::string s = buf;
  if (s.find('.') == std::string::npos && s.find('e') == std::string::npos) s.insert(s.size() - 1, ".0");
  return s;
}

std::vector<int> ints(const Json& a, size_t n, const std::string& what) {
  if (a.kind != Json::Array || a.size() != n) fail(what + ": wrong length");
  std::vector<int> out;
  for (size_t i = 0; i < n; ++i) out.push_back(a[i].as_int());
  return out;
}

// The standard's MPEG-1 Layer II bitrates (the data folder holds Layer III only).
const int kLayer2Kbps[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: mp3tables TABLES_FOLDER OUTPUT.cpp\n");
    return 2;
  }
  const std::string dir = argv[1];
  const Json huffman = load(dir, "huffman.json"), bands = load(dir, "scalefactor_bands.json"),
             compress = load(dir, "scalefactor_compress.json"), pretab = load(dir, "pretab.json"),
             window = load(dir, "window_and_alias.json"), header = load(dir, "header_tables.json");
  std::ostringstream o;
  o << "// Generated by tools/mp3tables from the standard's Layer III tables; do not edit.\n"
       "// Regenerate: build/tools/mp3tables/mp3tables TABLES_FOLDER sound/mp3_tables.cpp\n"
       "#include \"sound/mp3_local.h\"\n\nnamespace {\n\n";

  // Huffman code tables: each code table once, then the 32 selections and A, B.
  const Json& big = huffman["big_value_tables"];
  if (big.size() != 32) fail("expected 32 big-value tables");
  std::map<int, std::pair<size_t, std::vector<uint32_t>>> emitted;  // code table -> (count, cue)
  auto emit = [&](const std::string& name, const std::vector<Code>& codes, const std::string& what) {
    std::vector<int> cue;
    std::vector<uint32_t> packed = pack(codes, what, &cue);
    std::vector<std::string> hex;
    for (uint32_t e : packed) {
      char buf[16];
      snprintf(buf, sizeof buf, "0x%08x", e);
      hex.push_back(buf);
    }
    o << "const uint32_t " << name << "[" << packed.size() << "] = {\n" << block(hex, 8) << "};\n";
    // A cue entry: the entry's index << 16, then its length and values as in the entry.
    std::vector<uint32_t> cue_words;
    for (size_t p = 0; p < cue.size(); ++p)
      cue_words.push_back(uint32_t(cue[p]) << 16 | (p < size_t(kCue) ? packed[size_t(cue[p])] & 0x1FFF : 0));
    return std::make_pair(packed.size(), cue_words);
  };
  for (size_t t = 0; t < 32; ++t) {
    const Json& table = big[t];
    if (table["table"].as_int() != int(t)) fail("tables out of order");
    const int codes_of = table["codes_of_table"].as_int();
    if (table["used"].number == 0 || codes_of != int(t) || t == 0) continue;
    std::vector<Code> codes;
    for (const Json& e : table["entries"].items)
      codes.push_back(code_of(e[2].as_int(), e[3].text, e[0].as_int(), e[1].as_int(), "table " + std::to_string(t)));
    emitted[int(t)] = emit("kHuff" + std::to_string(t), codes, "table " + std::to_string(t));
  }
  const Json& count1 = huffman["count1_tables"];
  if (count1.size() != 2) fail("expected count1 tables A and B");
  for (size_t t = 0; t < 2; ++t) {
    std::vector<Code> codes;
    for (const Json& e : count1[t]["entries"].items)
      codes.push_back(code_of(e[4].as_int(), e[5].text, e[0].as_int() * 8 + e[1].as_int() * 4 + e[2].as_int() * 2 + e[3].as_int(),
                              0, "count1 table"));
    emitted[32 + int(t)] = emit(t ? "kHuffB" : "kHuffA", codes, t ? "table B" : "table A");
  }
  for (auto& e : emitted) {
    const std::string name = e.first == 32 ? "kCueA" : e.first == 33 ? "kCueB" : "kCue" + std::to_string(e.first);
    std::vector<std::string> hex;
    for (uint32_t c : e.second.second) {
      char buf[16];
      snprintf(buf, sizeof buf, "0x%06x", c);
      hex.push_back(buf);
    }
    o << "const uint32_t " << name << "[" << kCue + 1 << "] = {\n" << block(hex, 10) << "};\n";
  }
  o << "\n}  // namespace\n\n";
  o << "// By table_select; 32 is count1 table A, 33 table B. Tables 4 and 14, which the\n"
       "// standard leaves unused, decode with the codes of 5 and 15.\n";
  o << "const MP3_HUFFMAN mp3_huffman[34] = {\n";
  for (int t = 0; t < 34; ++t) {
    int code = t < 32 ? big[size_t(t)]["codes_of_table"].as_int() : t;
    const int linbits = t < 32 ? big[size_t(t)]["linbits"].as_int() : 0;
    if (t == 4 || t == 14) code = t + 1;
    if (t == 0) {
      o << "    {nullptr, nullptr, 0, 0},\n";
      continue;
    }
    auto it = emitted.find(code);
    if (it == emitted.end()) fail("table " + std::to_string(t) + " has no codes");
    const std::string suffix = code == 32 ? "A" : code == 33 ? "B" : std::to_string(code);
    o << "    {kHuff" << suffix << ", kCue" << suffix << ", " << it->second.first << ", " << linbits << "},\n";
  }
  o << "};\n\n";

  // Scale-factor bands of the six rates decoded (MPEG-2.5 is refused).
  const int kRates[6] = {44100, 48000, 32000, 22050, 24000, 16000};
  std::string long_rows, short_rows;
  for (int r = 0; r < 6; ++r) {
    const Json* row = nullptr;
    for (const Json& x : bands["rates"].items)
      if (x["sample_rate"].as_int() == kRates[r]) row = &x;
    if (!row) fail("no bands for " + std::to_string(kRates[r]));
    std::vector<int> l = ints((*row)["long"], 23, "long bands"), s = ints((*row)["short"], 14, "short bands");
    if (l[22] != 576 || s[13] != 192 || l[0] != 0 || s[0] != 0) fail("bands do not span the granule");
    for (int i = 0; i < 22; ++i)
      if (l[size_t(i)] >= l[size_t(i) + 1]) fail("long bands not increasing");
    for (int i = 0; i < 13; ++i)
      if (s[size_t(i)] >= s[size_t(i) + 1]) fail("short bands not increasing");
    long_rows += "    {" + line(texts(l)) + "},  // " + std::to_string(kRates[r]) + "\n";
    short_rows += "    {" + line(texts(s)) + "},  // " + std::to_string(kRates[r]) + "\n";
  }
  o << "// Band starts, then the granule's end: 44100, 48000, 32000, 22050, 24000, 16000 Hz.\n";
  o << "const int16_t mp3_band_long[6][23] = {\n" << long_rows << "};\n";
  o << "const int16_t mp3_band_short[6][14] = {\n" << short_rows << "};\n\n";

  const std::vector<int> slen1 = ints(compress["mpeg1_slen"]["slen1"], 16, "slen1"),
                         slen2 = ints(compress["mpeg1_slen"]["slen2"], 16, "slen2");
  o << "const uint8_t mp3_slen[2][16] = {\n    {" << line(texts(slen1)) << "},\n    {"
    << line(texts(slen2)) << "},\n};\n\n";
  const Json& nr = compress["lsf_nr_of_sfb_block"]["values"];
  if (nr.size() != 6) fail("nr_of_sfb_block: 6 rows expected");
  o << "// MPEG-2 scale factors per slen group: [row][long, short, mixed][group].\n";
  o << "const uint8_t mp3_lsf_sfb[6][3][4] = {\n";
  for (size_t b = 0; b < 6; ++b) {
    o << "    {";
    for (size_t k = 0; k < 3; ++k) {
      std::vector<int> g = ints(nr[b][k], 4, "nr_of_sfb_block");
      o << (k ? ", " : "") << "{" << line(texts(g)) << "}";
    }
    o << "},\n";
  }
  o << "};\n\n";
  o << "const uint8_t mp3_pretab[22] = {" << line(texts(ints(pretab["pretab"], 22, "pretab"))) << "};\n\n";

  // The synthesis window on the 16-bit scale: D[i] x 32768, exact from k / 65536.
  std::vector<int> k = ints(window["synthesis_window"]["D_times_65536"], 512, "D");
  std::vector<std::string> d;
  for (int v : k) d.push_back(float_text(v / 2.0));
  o << "// The synthesis window D[i] x 32768.\nconst float mp3_synth_window[512] = {\n" << block(d, 8) << "};\n\n";

  const Json& ci = window["alias_reduction"]["ci"];
  if (ci.size() != 8) fail("8 alias coefficients expected");
  std::vector<std::string> cs, ca;
  for (size_t i = 0; i < 8; ++i) {
    const double c = ci[i].kind == Json::String ? atof(ci[i].text.c_str()) : ci[i].number;
    cs.push_back(float_text(1 / std::sqrt(1 + c * c)));
    ca.push_back(float_text(c / std::sqrt(1 + c * c)));
  }
  o << "const float mp3_alias_cs[8] = {" << line(cs) << "};\n";
  o << "const float mp3_alias_ca[8] = {" << line(ca) << "};\n\n";

  std::vector<int> l3 = ints(header["layer3_bitrate_kbps"]["mpeg1"], 16, "bitrates"),
                   lsf = ints(header["layer3_bitrate_kbps"]["mpeg2_lsf"], 16, "bitrates");
  std::vector<int> l2(kLayer2Kbps, kLayer2Kbps + 16);
  for (auto* row : {&l3, &l2, &lsf})
    for (int& v : *row) v = v < 0 ? 0 : v;
  o << "// kbit/s by index: MPEG-1 Layer III, MPEG-1 Layer II, MPEG-2 Layers II and III.\n";
  o << "const int16_t mp3_bitrate[3][16] = {\n    {" << line(texts(l3)) << "},\n    {"
    << line(texts(l2)) << "},\n    {" << line(texts(lsf)) << "},\n};\n";
  std::vector<int> r1 = ints(header["sample_rate_hz"]["mpeg1"], 4, "rates"), r2 = ints(header["sample_rate_hz"]["mpeg2_lsf"], 4, "rates");
  for (auto* row : {&r1, &r2})
    for (int& v : *row) v = v < 0 ? 0 : v;
  o << "// Hz by index: [0] MPEG-2, [1] MPEG-1.\n";
  o << "const int32_t mp3_sample_rate[2][4] = {{" << line(texts(r2)) << "}, {" << line(texts(r1))
    << "}};\n";

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << o.str();
  if (!out.good()) fail(std::string("cannot write ") + argv[2]);
  return 0;
}
