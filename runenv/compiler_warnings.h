// Silencing a compiler's false warning, one statement at a time.
//
// GCC 12 at -O2 and above reports a -Wrestrict "may overlap" inside
// std::string's copy (char_traits::copy, reached from assign, insert or
// replace) where a string is given a short literal or a literal is joined
// to a temporary string.  The two buffers are distinct strings and never
// overlap; the report is a known fault of that compiler's range analysis.
// A statement that meets it is bracketed, and nothing else:
//
//   MORVICK_FALSE_RESTRICT_BEGIN  // GCC 12, see runenv/compiler_warnings.h
//   QXUNIT("w" + std::to_string(width), u, st);
//   MORVICK_FALSE_RESTRICT_END
//
// Other compilers do not know the warning; for them the brackets are empty.
#ifndef MORVICK_RUNENV_COMPILER_WARNINGS_H
#define MORVICK_RUNENV_COMPILER_WARNINGS_H

#if defined(__GNUC__) && !defined(__clang__)
#define MORVICK_FALSE_RESTRICT_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define MORVICK_FALSE_RESTRICT_END _Pragma("GCC diagnostic pop")
#else
#define MORVICK_FALSE_RESTRICT_BEGIN
#define MORVICK_FALSE_RESTRICT_END
#endif

#endif
