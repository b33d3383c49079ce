/*
 * Holds Node's shared helpers: joining token lexemes with dots, and erasing entries from member
 * lists with the erase-remove idiom, which keeps the remaining order.
 */
#include "kelvo.nodes/Node.h"

#include <algorithm>

namespace Kelvo {

std::string Node::segmentsAsString(const std::vector<Token>& segments) {
    std::string text;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) text += '.';
        text += segments[i].lexeme;
    }
    return text;
}

void Node::removeNode(std::vector<NodePtr>& nodes, const NodePtr& node) {
    nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
}

void Node::removeInvalidNodes(std::vector<NodePtr>& nodes) {
    // The null test comes first, so null entries are never asked isValid and stay in the list.
    auto invalid = [](const NodePtr& entry) { return entry && !entry->isValid(); };
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(), invalid), nodes.end());
}

}  // namespace Kelvo
