// An owned run of bytes: the element of script string variables and string constants, and of the
// arrays a saved game carries.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

class TByteBuffer {
 public:
  TByteBuffer() = default;
  TByteBuffer(const TByteBuffer& other) { Assign(other.Data(), other.size_); }
  TByteBuffer(TByteBuffer&& other) noexcept
      : size_(other.size_), data_(std::move(other.data_)) {
    other.size_ = 0;
  }
  TByteBuffer& operator=(const TByteBuffer& other) {
    if (this != &other) Assign(other.Data(), other.size_);
    return *this;
  }
  TByteBuffer& operator=(TByteBuffer&& other) noexcept {
    size_ = other.size_;
    data_ = std::move(other.data_);
    other.size_ = 0;
    return *this;
  }
  ~TByteBuffer() = default;

  // Replaces the contents by a copy of `size` bytes; a size of 0 or less leaves no bytes.
  // `bytes` may point into this buffer.
  void Assign(const uint8_t* bytes, int32_t size) {
    std::unique_ptr<uint8_t[]> fresh;
    if (size > 0) {
      fresh = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
      std::memcpy(fresh.get(), bytes, static_cast<size_t>(size));
    }
    data_ = std::move(fresh);
    size_ = size > 0 ? size : 0;
  }
  // Replaces the contents by `size` zero bytes and returns them for filling.
  uint8_t* Allocate(int32_t size) {
    data_ = size > 0 ? std::make_unique<uint8_t[]>(static_cast<size_t>(size)) : nullptr;
    size_ = size > 0 ? size : 0;
    return data_.get();
  }
  void Clear() {
    data_.reset();
    size_ = 0;
  }

  int32_t Size() const { return size_; }
  // Null when the buffer holds no bytes.
  const uint8_t* Data() const { return data_.get(); }
  uint8_t* Data() { return data_.get(); }
  std::string_view View() const {
    return std::string_view(reinterpret_cast<const char*>(data_.get()), static_cast<size_t>(size_));
  }
  bool operator==(const TByteBuffer& other) const { return View() == other.View(); }

 private:
  int32_t size_ = 0;
  std::unique_ptr<uint8_t[]> data_;
};
