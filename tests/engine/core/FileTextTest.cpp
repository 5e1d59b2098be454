#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/FileText.h"

namespace kastel::test {
namespace {

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return s;
}

// A file reads back byte for byte whatever its size (around the piece size a growing read uses),
// with NULs and every byte value; a missing file or a folder is no text.
TEST(FileText, AWholeFileReadsBackByteForByte) {
  auto dir = std::filesystem::temp_directory_path() / ("kastel-filetext-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const size_t sizes[] = {0, 1, 100, 16383, 16384, 16385, 100000};
  for (size_t n : sizes) {
    SCOPED_TRACE(n);
    std::string want = Bytes(n);
    auto path = (dir / ("f" + std::to_string(n))).string();
    std::ofstream(path, std::ios::binary).write(want.data(), static_cast<std::streamsize>(want.size()));
    std::string got = "old";
    EXPECT_TRUE(engine::ReadWholeFile(path, got));
    EXPECT_EQ(got, want);
  }
  std::string got = "old";
  EXPECT_FALSE(engine::ReadWholeFile((dir / "missing").string(), got));
  EXPECT_TRUE(got.empty());
  EXPECT_FALSE(engine::ReadWholeFile(dir.string(), got));
  std::filesystem::remove_all(dir);
}

// A file whose size is not known ahead (the kernel's files say 0) still reads whole.
TEST(FileText, AFileOfUnknownSizeReadsWhole) {
  std::ifstream in("/proc/self/maps", std::ios::binary);
  if (!in) GTEST_SKIP() << "no /proc";
  std::string got;
  ASSERT_TRUE(engine::ReadWholeFile("/proc/self/maps", got));
  EXPECT_GT(got.size(), 100u);
  EXPECT_NE(got.find('\n'), std::string::npos);
  EXPECT_EQ(got.back(), '\n');
}

}  // namespace
}  // namespace kastel::test
