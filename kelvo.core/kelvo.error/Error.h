#pragma once
// Coded error records: a code, the line and column of the offending token and the source id
// of its document. Records carry no message text; presenting them is the reader's business.
// Records are made only by their create(...) and live in shared pointers.

#include <memory>
#include <string>

#include "kelvo.types/Types.h"

namespace Kelvo {

class CycleFoundError;
class MissingAssignmentError;
class CircularDependency;
class ModelDeclarationNotFound;

class Error {
public:
    // Any code is accepted.
    static std::shared_ptr<Error> create(error_code_t error_code, line_t line, col_t column,
                                         const std::string& source_id);

    error_code_t getErrorCode() const { return m_error_code; }
    line_t getLine() const { return m_line; }
    col_t getColumn() const { return m_column; }
    std::string getSourceId() const { return m_source_id; }

    // The order of these virtual operations is part of the interface. Each subclass answers its
    // own downcast with itself; every other downcast gives an empty pointer.
    virtual ~Error() = default;
    virtual std::shared_ptr<CycleFoundError> asCycleFoundError() { return nullptr; }
    virtual std::shared_ptr<MissingAssignmentError> asMissingAssignmentError() { return nullptr; }
    virtual std::shared_ptr<CircularDependency> asCircularDependencyError() { return nullptr; }
    virtual std::shared_ptr<ModelDeclarationNotFound> asModelDeclarationNotFound() { return nullptr; }

protected:
    Error(error_code_t error_code, line_t line, col_t column, const std::string& source_id)
        : m_error_code(error_code), m_line(line), m_column(column), m_source_id(source_id) {}

private:
    error_code_t m_error_code;
    line_t m_line;
    col_t m_column;
    std::string m_source_id;
};

// Code 20008: a cycle inside a model.
class CycleFoundError : public Error, public std::enable_shared_from_this<CycleFoundError> {
public:
    static std::shared_ptr<CycleFoundError> create(line_t line, col_t column, const std::string& source_id,
                                                   const std::string& model_name, const std::string& cyclic_nodes);

    std::string getModelName() const { return m_model_name; }
    std::string getCyclicNodesAsString() const { return m_cyclic_nodes; }

    std::shared_ptr<CycleFoundError> asCycleFoundError() override { return shared_from_this(); }

protected:
    CycleFoundError(line_t line, col_t column, const std::string& source_id, const std::string& model_name,
                    const std::string& cyclic_nodes);

private:
    std::string m_model_name;
    std::string m_cyclic_nodes;
};

// Code 30003: a variable declaration that no assignment gives a value.
class MissingAssignmentError : public Error, public std::enable_shared_from_this<MissingAssignmentError> {
public:
    static std::shared_ptr<MissingAssignmentError> create(line_t line, col_t column, const std::string& source_id,
                                                          const std::string& var_decl_path);

    std::string getVarDeclarationPath() const { return m_var_decl_path; }

    std::shared_ptr<MissingAssignmentError> asMissingAssignmentError() override { return shared_from_this(); }

protected:
    MissingAssignmentError(line_t line, col_t column, const std::string& source_id, const std::string& var_decl_path);

private:
    std::string m_var_decl_path;
};

// Code 30004: assignments that depend on one another in a circle.
class CircularDependency : public Error, public std::enable_shared_from_this<CircularDependency> {
public:
    static std::shared_ptr<CircularDependency> create(line_t line, col_t column, const std::string& source_id,
                                                      const std::string& cyclic_nodes);

    std::string getCycleAsString() const { return m_cyclic_nodes; }

    std::shared_ptr<CircularDependency> asCircularDependencyError() override { return shared_from_this(); }

protected:
    CircularDependency(line_t line, col_t column, const std::string& source_id, const std::string& cyclic_nodes);

private:
    std::string m_cyclic_nodes;
};

// Code 30008: a model declaration that cannot be found.
class ModelDeclarationNotFound : public Error, public std::enable_shared_from_this<ModelDeclarationNotFound> {
public:
    static std::shared_ptr<ModelDeclarationNotFound> create(line_t line, col_t column, const std::string& source_id,
                                                            const std::string& model_name);

    std::string getModelName() const { return m_model_name; }

    std::shared_ptr<ModelDeclarationNotFound> asModelDeclarationNotFound() override { return shared_from_this(); }

protected:
    ModelDeclarationNotFound(line_t line, col_t column, const std::string& source_id, const std::string& model_name);

private:
    std::string m_model_name;
};

}  // namespace Kelvo
