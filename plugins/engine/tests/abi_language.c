/* A copy of a grammar's language record with another ABI version. */
#include <stdint.h>

#include "parser.h"

/* One copy, overwritten by each call. */
const TSLanguage* vorlix_test_language_with_abi(const TSLanguage* language, uint32_t version) {
  static TSLanguage copy;
  copy = *language;
  copy.abi_version = version;
  return &copy;
}
