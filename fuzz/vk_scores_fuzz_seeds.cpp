// Writes vk_scores_fuzz's seeds into the folder given: the sample set's table
// and tables at their limits.
#include <string>
#include <vector>

#include "fuzz/vornkel2_fuzz_seeds.h"
#include "tools/mkdata/mk_vk.h"

int main(int argc, char** argv) {
  vornkel2_fuzz::Seeds seeds = {{"scores.ini", mk::vk_scores_ini()}};
  std::vector<std::string> big = {"[High-Scores]", "NumScores=99", "MaxSizeName=255", "MaxSizeScore=11",
                                  "DefaultName=" + std::string(300, 'D')};
  // Only odd rows are written, so the even ones have neither a name nor a score key.
  for (int i = 1; i <= 99; i += 2) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    // Lengths run from 3 to 297: row 85 has exactly MaxSizeName's 255 characters, row 87 is past
    // it with 261.
    big.push_back("Name_" + n + "=" + std::string(size_t(i * 3), 'n'));
    big.push_back("Score_" + n + "=" + std::to_string(2147483647 - i));
  }
  seeds.push_back({"big.ini", mk::crlf(big)});
  // Row 2 has no keys, row 3 an empty name and a score that is no number.
  seeds.push_back({"short.ini", mk::crlf({"[High-Scores]", "NumScores=3", "MaxSizeName=1", "MaxSizeScore=1",
                                          "Name_01=%s%n", "Score_01=-2147483648", "Name_03=", "Score_03=x"})});
  // Each value is one step past the other seeds' extremes: 99, 1 and 11.
  seeds.push_back({"bounds.ini", mk::crlf({"[High-Scores]", "NumScores=100", "MaxSizeName=0", "MaxSizeScore=12"})});
  return vornkel2_fuzz::write_seeds(argc, argv, seeds);
}
