/*
 * Builds the coded error records. Each subclass constructor fixes its own code from the ranges in
 * ParserError.h and copies its extra text, and each create() wraps a newly made record in a shared
 * pointer. Records come only from create(), since the constructors are protected. The subclasses
 * derive from enable_shared_from_this, and being owned by a shared pointer from the moment they
 * are made is what lets their downcasts return shared_from_this().
 */
#include "kelvo.error/Error.h"

#include "kelvo.error/ParserError.h"

namespace Kelvo {

std::shared_ptr<Error> Error::create(error_code_t error_code, line_t line, col_t column, const std::string& source_id) {
    // std::make_shared cannot reach the protected constructor, so the record is made with new and
    // passed straight to the shared pointer; the code is stored as given, without any check.
    return std::shared_ptr<Error>(new Error(error_code, line, column, source_id));
}

// The code is fixed here at SemanticError::CycleFound (20008); the caller supplies only the
// position and the two strings, and both strings are copied.
CycleFoundError::CycleFoundError(line_t line, col_t column, const std::string& source_id, const std::string& model_name,
                                 const std::string& cyclic_nodes)
    : Error(SemanticError::CycleFound, line, column, source_id),
      m_model_name(model_name),
      m_cyclic_nodes(cyclic_nodes) {}

std::shared_ptr<CycleFoundError> CycleFoundError::create(line_t line, col_t column, const std::string& source_id,
                                                         const std::string& model_name,
                                                         const std::string& cyclic_nodes) {
    // A shared_ptr<CycleFoundError> owns the record from its creation, which sets up
    // enable_shared_from_this, so asCycleFoundError() can return this same record.
    return std::shared_ptr<CycleFoundError>(new CycleFoundError(line, column, source_id, model_name, cyclic_nodes));
}

MissingAssignmentError::MissingAssignmentError(line_t line, col_t column, const std::string& source_id,
                                               const std::string& var_decl_path)
    : Error(RuntimeError::MissingAssignment, line, column, source_id), m_var_decl_path(var_decl_path) {}

std::shared_ptr<MissingAssignmentError> MissingAssignmentError::create(line_t line, col_t column,
                                                                       const std::string& source_id,
                                                                       const std::string& var_decl_path) {
    return std::shared_ptr<MissingAssignmentError>(new MissingAssignmentError(line, column, source_id, var_decl_path));
}

CircularDependency::CircularDependency(line_t line, col_t column, const std::string& source_id,
                                       const std::string& cyclic_nodes)
    : Error(RuntimeError::CircularDependency, line, column, source_id), m_cyclic_nodes(cyclic_nodes) {}

std::shared_ptr<CircularDependency> CircularDependency::create(line_t line, col_t column, const std::string& source_id,
                                                               const std::string& cyclic_nodes) {
    return std::shared_ptr<CircularDependency>(new CircularDependency(line, column, source_id, cyclic_nodes));
}

ModelDeclarationNotFound::ModelDeclarationNotFound(line_t line, col_t column, const std::string& source_id,
                                                   const std::string& model_name)
    : Error(RuntimeError::ModelDeclarationNotFound, line, column, source_id), m_model_name(model_name) {}

std::shared_ptr<ModelDeclarationNotFound> ModelDeclarationNotFound::create(line_t line, col_t column,
                                                                           const std::string& source_id,
                                                                           const std::string& model_name) {
    return std::shared_ptr<ModelDeclarationNotFound>(new ModelDeclarationNotFound(line, column, source_id, model_name));
}

}  // namespace Kelvo
