#pragma once
// Scalar types shared by tokens, declaration nodes and error records.

#include <cstdint>

namespace Kelvo {

using line_t = std::uint64_t;        // line of a token or an error record
using col_t = std::uint64_t;         // column of a token or an error record
using error_code_t = std::uint64_t;  // code of an error record (see kelvo.error/ParserError.h)

}  // namespace Kelvo
