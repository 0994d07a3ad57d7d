// Views of up to 7 dimensions over flat real or integer storage.
//
// A coefficient or variable of rank r is stored flat with its first index
// fastest; the view gives it its extents D1..Dr and 1-based indexing:
// element (i1, ..., i7) lies at offset (i1 - 1) + D1 * ((i2 - 1) + D2 * ...).
// Missing extents are 1.  Offsets and strides are 64-bit.
//
//   View7<float> c(rcmem.data() + (cswkst - 1), 3, {8, 4, 4});
//   c(2, 1, 3) = 1.5f;
//
// A default-constructed view is not associated with any storage (rank 0,
// no data), the state of a pointer that designates nothing.
#ifndef MORVICK_TABLES_ARRAY_VIEW_H
#define MORVICK_TABLES_ARRAY_VIEW_H

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace morvick {

template <class T>
class View7 {
 public:
  View7() = default;
  // rank 0..7; extents lists D1..Drank (each at least 0).
  View7(T* data, int rank, std::initializer_list<int64_t> extents) : data_(data), rank_(rank) {
    int k = 0;
    for (int64_t e : extents) {
      if (k == rank) break;
      ext_[k++] = e;
    }
    finish();
  }
  View7(T* data, int rank, const std::array<int64_t, 7>& extents)
      : data_(data), rank_(rank), ext_(extents) {
    for (int k = rank; k < 7; ++k) ext_[k] = 1;
    finish();
  }

  bool associated() const { return data_ != nullptr; }
  int rank() const { return rank_; }
  // Extent of dimension k (1-based); 1 beyond the rank.
  int64_t extent(int k) const { return ext_[k - 1]; }
  int64_t size() const { return size_; }
  T* data() const { return data_; }
  std::span<T> flat() const { return {data_, static_cast<std::size_t>(size_)}; }

  // 0-based flat offset of element (i1, ..., i7), each index 1-based.
  int64_t offset(int64_t i1, int64_t i2 = 1, int64_t i3 = 1, int64_t i4 = 1, int64_t i5 = 1,
                 int64_t i6 = 1, int64_t i7 = 1) const {
    return (i1 - 1) + stride_[1] * (i2 - 1) + stride_[2] * (i3 - 1) + stride_[3] * (i4 - 1) +
           stride_[4] * (i5 - 1) + stride_[5] * (i6 - 1) + stride_[6] * (i7 - 1);
  }
  T& operator()(int64_t i1, int64_t i2 = 1, int64_t i3 = 1, int64_t i4 = 1, int64_t i5 = 1,
                int64_t i6 = 1, int64_t i7 = 1) const {
    return data_[offset(i1, i2, i3, i4, i5, i6, i7)];
  }

 private:
  void finish() {
    int64_t s = 1;
    for (int k = 0; k < 7; ++k) {
      stride_[k] = s;
      s *= ext_[k];
    }
    size_ = s;
  }

  T* data_ = nullptr;
  int rank_ = 0;
  std::array<int64_t, 7> ext_{1, 1, 1, 1, 1, 1, 1};
  std::array<int64_t, 7> stride_{1, 1, 1, 1, 1, 1, 1};
  int64_t size_ = 0;
};

}  // namespace morvick

#endif
