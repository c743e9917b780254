#include <algorithm>
#include <cstring>

#include "platform/files.h"

namespace platform {
namespace {

class MemoryInputFile final : public InputFile {
 public:
  MemoryInputFile(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  std::size_t read(char* buffer, std::size_t count) override {
    std::size_t n = std::min({count, chunk_, bytes_.size() - position_});
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  std::size_t readAt(char* buffer, std::size_t count, std::uint64_t offset) override {
    if (offset >= bytes_.size()) return 0;
    std::size_t n = std::min<std::size_t>(count, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }
  std::uint64_t size() const override { return bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t position_ = 0;
};

class MemoryOutputFile final : public OutputFile {
 public:
  explicit MemoryOutputFile(std::string& target) : target_(target) {}
  void write(const char* bytes, std::size_t count) override { target_.append(bytes, count); }
  void commit() override {}

 private:
  std::string& target_;
};

}  // namespace

std::unique_ptr<InputFile> memoryInputFile(std::string bytes, std::size_t chunk) {
  return std::make_unique<MemoryInputFile>(std::move(bytes), chunk);
}

std::unique_ptr<OutputFile> memoryOutputFile(std::string& target) {
  return std::make_unique<MemoryOutputFile>(target);
}

}  // namespace platform
