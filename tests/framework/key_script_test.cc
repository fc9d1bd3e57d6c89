/*
 * Parses key scripts and compares the resulting keys; a name that is unknown or left unclosed
 * throws.
 */
#include "framework/key_script.h"

#include <gtest/gtest.h>

namespace mx {
namespace {

TEST(KeyScript, TextKeysAndKeyNames) {
  Settings settings;
  settings.keyEscape = 126;  // the script's <ESC> is the installation's KeyEscape
  // Neither line end, \n or \r\n, gives a key, so eight keys come out.
  std::vector<Key> keys = parseKeyScript("ab<ENTER>\n<F3><ESC><LT>x\r\n<DEL>", settings);
  std::vector<Key> expected = {keys::plain('a'), keys::plain('b'), keys::kEnter, keys::kF3,
                               keys::plain(126), keys::plain('<'), keys::plain('x'), keys::kDel};
  EXPECT_EQ(keys, expected);
  EXPECT_THROW(parseKeyScript("<NOPE>", settings), std::invalid_argument);
  EXPECT_THROW(parseKeyScript("<ENTER", settings), std::invalid_argument);
}

}  // namespace
}  // namespace mx
