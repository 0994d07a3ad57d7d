// Arrays of fixed-length texts, stored contiguously.
//
// Element names, character arrays read from files and name lists are arrays
// of texts that all have one declared length.  TextArray keeps them in one
// block (no allocation per name); TextArrayView is the read-only view that
// routines take, TextArraySpan the writable one that readers fill.  Indices
// are 0-based; texts are blank padded.
//
//   TextArray names(3, 12);          // three blank 12-character names
//   names.assign(0, "agriculture");
//   std::string_view n0 = names[0];  // "agriculture " (12 characters)
#ifndef MORVICK_RUNENV_TEXT_ARRAY_H
#define MORVICK_RUNENV_TEXT_ARRAY_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvick {

class TextArrayView {
 public:
  TextArrayView() = default;
  TextArrayView(const char* data, std::size_t count, std::size_t width)
      : data_(data), count_(count), width_(width) {}
  std::size_t size() const { return count_; }
  std::size_t width() const { return width_; }
  std::string_view operator[](std::size_t i) const { return {data_ + i * width_, width_}; }
  // Entries first .. first+count-1.
  TextArrayView slice(std::size_t first, std::size_t count) const {
    return {data_ + first * width_, count, width_};
  }
  const char* data() const { return data_; }

 private:
  const char* data_ = nullptr;
  std::size_t count_ = 0;
  std::size_t width_ = 0;
};

// A writable view of texts of one length: the part of a caller's array a
// reader fills (entries first..first+count-1 of a TextArray, or one
// std::string as a single entry).
class TextArraySpan {
 public:
  TextArraySpan() = default;
  TextArraySpan(char* data, std::size_t count, std::size_t width)
      : data_(data), count_(count), width_(width) {}
  // One entry: the whole string (its size is the declared length).
  explicit TextArraySpan(std::string& text) : data_(text.data()), count_(1), width_(text.size()) {}
  std::size_t size() const { return count_; }
  std::size_t width() const { return width_; }
  std::string_view operator[](std::size_t i) const { return {data_ + i * width_, width_}; }
  char* entry(std::size_t i) const { return data_ + i * width_; }
  // Entry i becomes text, cut or blank padded.
  void assign(std::size_t i, std::string_view text) const {
    char* p = entry(i);
    const std::size_t n = text.size() < width_ ? text.size() : width_;
    text.copy(p, n);
    for (std::size_t k = n; k < width_; ++k) p[k] = ' ';
  }
  TextArraySpan slice(std::size_t first, std::size_t count) const {
    return {data_ + first * width_, count, width_};
  }
  TextArrayView view() const { return {data_, count_, width_}; }
  operator TextArrayView() const { return view(); }
  char* data() const { return data_; }

 private:
  char* data_ = nullptr;
  std::size_t count_ = 0;
  std::size_t width_ = 0;
};

class TextArray {
 public:
  TextArray() = default;
  TextArray(std::size_t count, std::size_t width) : chars_(count * width, ' '), width_(width) {}

  std::size_t size() const { return width_ == 0 ? 0 : chars_.size() / width_; }
  std::size_t width() const { return width_; }
  bool empty() const { return chars_.empty(); }

  std::string_view operator[](std::size_t i) const { return {chars_.data() + i * width_, width_}; }
  // Writable characters of entry i.
  char* entry(std::size_t i) { return chars_.data() + i * width_; }
  // Entry i becomes text, cut or blank padded.
  void assign(std::size_t i, std::string_view text) {
    char* p = entry(i);
    const std::size_t n = text.size() < width_ ? text.size() : width_;
    text.copy(p, n);
    for (std::size_t k = n; k < width_; ++k) p[k] = ' ';
  }
  // New entries are blank; existing ones keep their texts.
  void resize(std::size_t count) { chars_.resize(count * width_, ' '); }
  void clear() { chars_.clear(); }
  // A new declared length; entries become blank.
  void reset(std::size_t count, std::size_t width) {
    width_ = width;
    chars_.assign(count * width, ' ');
  }

  TextArrayView view() const { return {chars_.data(), size(), width_}; }
  operator TextArrayView() const { return view(); }
  TextArraySpan span() { return {chars_.data(), size(), width_}; }
  operator TextArraySpan() { return span(); }
  char* data() { return chars_.data(); }
  const char* data() const { return chars_.data(); }

 private:
  std::vector<char> chars_;
  std::size_t width_ = 0;
};

}  // namespace morvick

#endif
