#include "kelvo.nodes/NodeVisitor.h"

namespace Kelvo {

// Out of line, so that the visitor's virtual table lives in this library.
NodeVisitor::~NodeVisitor() = default;

}  // namespace Kelvo
