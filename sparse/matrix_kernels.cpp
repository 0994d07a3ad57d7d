// Pure kernels on compressed columns: building them from triplets and the
// structural rank.  No status, context or messages here.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "sparse/lu_factors.h"

namespace morvick {

int64_t build_columns(int32_t n, std::span<const float> a, std::span<const int32_t> rows,
                      std::span<const int32_t> cols, bool transpose, CompressedColumns& out) {
  const int64_t nz = static_cast<int64_t>(a.size());
  const uint32_t un = static_cast<uint32_t>(n);
  std::span<const int32_t> major = transpose ? rows : cols;  // the stored column
  std::span<const int32_t> minor = transpose ? cols : rows;  // the stored row
  out.n = n;
  out.colptr.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int64_t k = 0; k < nz; ++k) {
    // 1..n in one unsigned comparison each.
    if (static_cast<uint32_t>(rows[k] - 1) >= un || static_cast<uint32_t>(cols[k] - 1) >= un)
      return k;
    ++out.colptr[static_cast<std::size_t>(major[k])];
  }
  for (int32_t j = 0; j < n; ++j) out.colptr[j + 1] += out.colptr[j];
  std::vector<int32_t> next(out.colptr.begin(), out.colptr.end() - 1);
  std::vector<int32_t> scattered_rows(static_cast<std::size_t>(nz));
  std::vector<float> scattered_values(static_cast<std::size_t>(nz));
  for (int64_t k = 0; k < nz; ++k) {
    const int32_t p = next[static_cast<std::size_t>(major[k] - 1)]++;
    scattered_rows[p] = minor[k] - 1;
    scattered_values[p] = a[k];
  }
  // Duplicates summed: mark[r] is the position of row r in the column being
  // compacted, when it lies at or after that column's start.
  out.rowind.resize(static_cast<std::size_t>(nz));
  out.values.resize(static_cast<std::size_t>(nz));
  std::vector<int32_t> mark(static_cast<std::size_t>(n), -1);
  int32_t w = 0;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t start = w;
    for (int32_t p = out.colptr[j]; p < out.colptr[j + 1]; ++p) {
      const int32_t r = scattered_rows[p];
      if (mark[r] >= start) {
        out.values[mark[r]] += scattered_values[p];
      } else {
        mark[r] = w;
        out.rowind[w] = r;
        out.values[w] = scattered_values[p];
        ++w;
      }
    }
    out.colptr[j] = start;
  }
  out.colptr[n] = w;
  out.rowind.resize(static_cast<std::size_t>(w));
  out.values.resize(static_cast<std::size_t>(w));
  return -1;
}

int32_t structural_rank(const CompressedColumns& m) {
  // Depth-first augmenting paths with look-ahead: each column looks for a
  // free row first, then tries to move the column that holds one of its
  // rows.  Iterative, so deep paths need no call stack.
  const int32_t n = m.n;
  std::vector<int32_t> row_match(static_cast<std::size_t>(n), -1);
  std::vector<int32_t> look(m.colptr.begin(), m.colptr.end() - 1);  // look-ahead position
  std::vector<int32_t> visited(static_cast<std::size_t>(n), -1);    // row seen in search j
  std::vector<int32_t> stack_col, stack_pos, stack_row;
  int32_t rank = 0;
  for (int32_t j0 = 0; j0 < n; ++j0) {
    stack_col.assign(1, j0);
    stack_pos.assign(1, m.colptr[j0]);
    stack_row.assign(1, -1);
    while (!stack_col.empty()) {
      const int32_t j = stack_col.back();
      int32_t free_row = -1;
      for (int32_t& p = look[j]; p < m.colptr[j + 1]; ++p) {
        if (row_match[m.rowind[p]] < 0) {
          free_row = m.rowind[p];
          ++p;
          break;
        }
      }
      if (free_row >= 0) {
        // Augment: the top column takes the free row, each column below
        // takes the row through which the search went up from it.
        row_match[free_row] = j;
        for (std::size_t level = stack_col.size() - 1; level > 0; --level)
          row_match[stack_row[level]] = stack_col[level - 1];
        ++rank;
        break;
      }
      int32_t& p = stack_pos.back();
      bool pushed = false;
      for (; p < m.colptr[j + 1]; ++p) {
        const int32_t r = m.rowind[p];
        if (visited[r] == j0) continue;
        visited[r] = j0;
        const int32_t holder = row_match[r];
        ++p;
        stack_col.push_back(holder);
        stack_pos.push_back(m.colptr[holder]);
        stack_row.push_back(r);
        pushed = true;
        break;
      }
      if (!pushed) {
        stack_col.pop_back();
        stack_pos.pop_back();
        stack_row.pop_back();
      }
    }
  }
  return rank;
}

}  // namespace morvick
