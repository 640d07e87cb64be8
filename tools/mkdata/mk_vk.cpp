#include "tools/mkdata/mk_vk.h"

namespace mk {

std::vector<SetFile> vk_set() {
  const std::string texts = "[Application]\r\nSCRFile=SCORES.INI\r\n";
  const std::string scores = "[High-Scores]\r\nNumScores=0\r\nMaxSizeName=10\r\nMaxSizeScore=6\r\n";
  return {{"DATA\\TEXTS.TXT", Bytes(texts.begin(), texts.end()), true},
          {"SCORES.INI", Bytes(scores.begin(), scores.end()), false}};
}

}  // namespace mk
