/*
 * Reads files for comparison in a test, each call opening the file afresh and holding the result
 * in memory. WordsOf builds on BytesOf, while FileBytes goes through Qt and reports a failed open
 * to gtest.
 */
#include "file_contents.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstring>
#include <fstream>
#include <iterator>

namespace disktest::testing {

std::string FileContents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<char> BytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QByteArray FileBytes(const std::filesystem::path& file) {
  QFile in(QString::fromStdString(file.string()));
  // EXPECT, not ASSERT: the failure is recorded and the function still goes on to return a value.
  EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file;
  return in.readAll();
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file, std::int64_t offset,
                                    std::int64_t length) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(offset);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  in.read(reinterpret_cast<char*>(bytes.data()), length);
  // Cuts the buffer to what was read: 100 bytes asked for at offset 4090 of a 4096-byte file give
  // 6. A file that did not open gives none.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

std::uint32_t WordAt(std::span<const char> bytes, std::size_t offset) {
  std::uint32_t word;
  std::memcpy(&word, bytes.data() + offset, 4);
  return word;
}

std::vector<std::uint32_t> WordsOf(const std::filesystem::path& file) {
  const std::vector<char> bytes = BytesOf(file);
  // Integer division drops the spare bytes: 10 bytes make 2 words.
  std::vector<std::uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

}  // namespace disktest::testing
