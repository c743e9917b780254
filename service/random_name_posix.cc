#include "service/random_name.h"

#include <errno.h>
#include <sys/random.h>

#include <stdexcept>
#include <string_view>
#include <vector>

namespace service {

std::string randomCharacters(std::size_t count) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::vector<unsigned char> bytes(count);
  std::size_t filled = 0;
  while (filled < count) {
    ssize_t got = ::getrandom(bytes.data() + filled, count - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (errno != EINTR) {
      // getrandom only fails before the pool is ready at boot, and waits
      // for it without GRND_NONBLOCK: anything else is a broken kernel.
      throw std::runtime_error("getrandom failed");
    }
  }
  std::string text;
  for (unsigned char byte : bytes) text += kAlphabet[byte % kAlphabet.size()];
  return text;
}

}  // namespace service
