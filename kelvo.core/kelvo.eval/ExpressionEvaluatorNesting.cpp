// Runs that nest: host code that a run calls evaluates again with the same model evaluator. Kept
// apart from the evaluation itself, which only tests whether a run is in progress or set aside.

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kelvo.eval/ExpressionEvaluator.h"

namespace Kelvo::Core {

// What a run in progress works on; a nested run starts with all of it as a new evaluator has it.
struct ExpressionEvaluator::SetAside {
    std::vector<Any> stack;
    ObjectPtr self;
    DocPtr document;
    bool abort = false;
    bool goneLink = false;
    bool documentGone = false;
    std::size_t depth = 0;
    std::unordered_set<const VarDeclaration*> variablesInProgress;
    AddressTable<FactoryAnswer> factories;
    AddressTable<StaticAdapter> staticAdapters;
    AddressTable<std::optional<UnaryOperatorMethod>> unaryAdapters;
    AddressTable<std::optional<BinaryOperatorMethod>> binaryAdapters;
};

void ExpressionEvaluator::SetAsideDeleter::operator()(SetAside* state) const noexcept { delete state; }

void ExpressionEvaluator::swapRunState(SetAside& other) noexcept {
    using std::swap;
    swap(m_stack, other.stack);
    swap(m_this, other.self);
    swap(m_current_document, other.document);
    swap(m_abort, other.abort);
    swap(m_gone_link, other.goneLink);
    swap(m_current_document_gone, other.documentGone);
    swap(m_depth, other.depth);
    swap(m_variables_in_progress, other.variablesInProgress);
    swap(m_factories, other.factories);
    swap(m_static_adapters, other.staticAdapters);
    swap(m_unary_adapters, other.unaryAdapters);
    swap(m_binary_adapters, other.binaryAdapters);
}

void ExpressionEvaluator::setRunAside() {
    // Made and listed first, so that a failure to allocate leaves the run in progress as it is.
    m_set_aside.reserve(m_set_aside.size() + 1);
    std::unique_ptr<SetAside, SetAsideDeleter> outer(new SetAside);
    swapRunState(*outer);
    m_set_aside.push_back(std::move(outer));
}

void ExpressionEvaluator::resumeRunSetAside() noexcept {
    // The nested run's state, cleared above, goes with the entry.
    swapRunState(*m_set_aside.back());
    m_set_aside.pop_back();
    m_in_run = true;
}

}  // namespace Kelvo::Core
