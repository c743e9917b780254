// generate_log: writes a deterministic BBS activity log of a given size for
// timing the scan (see log_generator.h for what it holds), or the texts that
// the scan's keyword tests look for, one a line, for a search to compare with.
//
// Usage: generate_log [--bytes N[K|M|G]] [--seed S] [--single-line] [--output FILE]
//        generate_log --print-texts
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "scan/counted_texts.h"
#include "tools/loggen/log_generator.h"

namespace {

[[noreturn]] void usage() {
  std::fputs(
      "usage: generate_log [--bytes N[K|M|G]] [--seed S] [--single-line] [--output FILE]\n"
      "       generate_log --print-texts\n"
      "  writes a deterministic BBS activity log of exactly N bytes (default 1M)\n"
      "  --single-line  LF-only line ends, so the whole log is one line to the scan\n"
      "  --print-texts  the texts of the scan's keyword tests instead, one a line\n",
      stderr);
  std::exit(2);
}

std::uint64_t parseCount(const char* text) {
  char* end = nullptr;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text) usage();
  // The binary suffixes that a benchmark size is usually given in.
  if (*end == 'K' || *end == 'k') {
    value <<= 10;
    ++end;
  } else if (*end == 'M' || *end == 'm') {
    value <<= 20;
    ++end;
  } else if (*end == 'G' || *end == 'g') {
    value <<= 30;
    ++end;
  }
  if (*end != '\0') usage();
  return value;
}

// The texts of the keyword tests, each followed by an LF.
int printTexts() {
  for (const scan::CountedTextRule& row : scan::kCountedTexts) {
    if (!scan::isTestText(row.id)) continue;
    if (std::fwrite(row.text.data(), 1, row.text.size(), stdout) != row.text.size() ||
        std::fputc('\n', stdout) == EOF) {
      std::perror("generate_log: write");
      return 1;
    }
  }
  if (std::fflush(stdout) != 0) {
    std::perror("generate_log: write");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--print-texts") return printTexts();
  loggen::LogOptions options;
  const char* outputPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--bytes" && i + 1 < argc) {
      options.bytes = parseCount(argv[++i]);
    } else if (arg == "--seed" && i + 1 < argc) {
      options.seed = parseCount(argv[++i]);
    } else if (arg == "--single-line") {
      options.singleLine = true;
    } else if (arg == "--output" && i + 1 < argc) {
      outputPath = argv[++i];
    } else {
      usage();
    }
  }
  std::FILE* file = stdout;
  if (outputPath != nullptr && (file = std::fopen(outputPath, "wb")) == nullptr) {
    std::perror(outputPath);
    return 1;
  }
  loggen::generateLog(options, [file](std::string_view part) {
    if (std::fwrite(part.data(), 1, part.size(), file) != part.size()) {
      std::perror("generate_log: write");
      std::exit(1);
    }
  });
  if (std::fclose(file) != 0) {
    std::perror("generate_log: close");
    return 1;
  }
  return 0;
}
